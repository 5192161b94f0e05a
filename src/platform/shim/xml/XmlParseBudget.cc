#include "platform/shim/xml/XmlParseBudget.h"

#include "platform/shim/xml/XmlEntityRules.h"

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace tesvara::shim {

struct XmlParseBudget::Callbacks {
    startElementNsSAX2Func startElement;
    endElementNsSAX2Func endElement;
    charactersSAXFunc characters;
    cdataBlockSAXFunc cdata;
    commentSAXFunc comment;
    processingInstructionSAXFunc processingInstruction;
    attributeDeclSAXFunc attributeDeclaration;
    elementDeclSAXFunc elementDeclaration;
    notationDeclSAXFunc notationDeclaration;
    entityDeclSAXFunc entityDeclaration;
    getEntitySAXFunc getEntity;
};

namespace {

// What the allocator adds to each block.
const size_t kBlock = 16;
const size_t kNodeBytes = sizeof(xmlNode) + kBlock;
const size_t kNamespaceBytes = sizeof(xmlNs) + kBlock;
// An attribute holds its value in a text node of its own.
const size_t kAttributeBytes = sizeof(xmlAttr) + kBlock + kNodeBytes;

// The library's dictionary of names stops adding buckets at this many: past
// that, each new name walks a chain that grows with the names before it.
const uint64_t kDictionaryBuckets = 4608;
// A step along such a chain misses the cache: it costs about as much as this
// many name comparisons.
const uint64_t kDictionaryStepWork = 128;
// The parser's table of declared defaults by element is made with this many
// buckets and never grows (it is only ever updated, and only adding grows a
// table): past a few elements with defaults each lookup walks a chain a
// tenth as long as their number, once for each start tag and twice for each
// default declared. A step of it is a block of its own.
const uint64_t kDefaultsBuckets = 10;
const uint64_t kChainStepWork = 32;
// Reading a reference: its name, looked up in the dictionary and among the
// entities.
const uint64_t kReferenceWork = 16;
// Setting up a parser for an entity's text, which the library does at its
// first reference in content.
const uint64_t kEntityParserWork = 4096;

std::atomic<size_t> testCeiling{0};

const char kTooMuchMemory[] = "takes too much memory to parse";

size_t stringBytes(size_t length)
{
    return length + 1 + kBlock;
}

size_t length(const xmlChar* text)
{
    return text ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
}

size_t scaled(size_t documentBytes, size_t perByte, size_t least)
{
    const size_t most = static_cast<size_t>(-1) / 2;
    return std::max(least, documentBytes > most / perByte ? most : documentBytes * perByte);
}

// What a node of the tree holds itself (not its children or attributes).
size_t nodeBytes(const xmlNode* node)
{
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return kNodeBytes + stringBytes(length(node->content));
    default:
        return kNodeBytes;
    }
}

// What a run of text (or of CDATA) the parser reports builds: text right
// after text of its kind grows the node already there.
size_t textBytes(const xmlParserCtxt* parser, bool cdata, int length)
{
    const xmlNode* last = parser->node ? parser->node->last : nullptr;
    const bool grows = last
                       && (cdata ? last->type == XML_CDATA_SECTION_NODE
                                 : last->type == XML_TEXT_NODE && last->name == xmlStringText);
    return (grows ? 0 : kNodeBytes + kBlock) + static_cast<size_t>(std::max(length, 0));
}

// The text node of that kind that text added at the end of the element
// being built would merge into; null when it would start a node.
const xmlNode* mergingText(const xmlParserCtxt* parser, bool cdata)
{
    const xmlNode* last = parser->node ? parser->node->last : nullptr;
    if (!last)
        return nullptr;
    if (cdata)
        return last->type == XML_CDATA_SECTION_NODE ? last : nullptr;
    return last->type == XML_TEXT_NODE && last->name == xmlStringText ? last : nullptr;
}

// A walk along a chain of the parser's table of declared defaults.
uint64_t defaultsChainWork(const xmlParserCtxt* parser)
{
    const int entries = parser->attsDefault ? xmlHashSize(parser->attsDefault) : 0;
    return entries > 0 ? static_cast<uint64_t>(entries) / kDefaultsBuckets * kChainStepWork : 0;
}

// How many levels of entity text the parser is reading: none for the
// document itself, one for the text of an entity it references, ... The
// library counts two for each level.
size_t entityLevel(const xmlParserCtxt* parser)
{
    return parser->depth > 0 ? (static_cast<size_t>(parser->depth) + 1) / 2 : 0;
}

} // namespace

XmlParseBudget::XmlParseBudget(size_t documentBytes, size_t heldBytes, const XmlEntityRules* rules)
    : treeLimit_(scaled(documentBytes, kTreeBytesPerByte, kMinTreeBytes)),
      entityTreeLimit_(scaled(documentBytes, kEntityTreeBytesPerByte, kMinEntityTreeBytes)),
      workLimit_(scaled(documentBytes, kWorkPerByte, kMinWork)),
      heldBytes_(heldBytes),
      rules_(rules)
{
}

XmlParseBudget::~XmlParseBudget() = default;

size_t XmlParseBudget::memoryCeiling()
{
    const size_t ceiling = testCeiling.load();
    return ceiling ? ceiling : kMemoryCeiling;
}

void XmlParseBudget::setMemoryCeilingForTesting(size_t bytes)
{
    testCeiling = bytes;
}

const char* XmlParseBudget::refusalBeforeParse(const XmlTagScan::Counts& tags, size_t heldBytes)
{
    // A block of the library's each, at least; an attribute's value is a
    // text node of its own.
    const size_t least = (tags.startTags + tags.textRuns + tags.markupNodes) * sizeof(xmlNode)
                         + tags.attributes * (sizeof(xmlAttr) + sizeof(xmlNode)) + tags.namespaces * sizeof(xmlNs);
    return heldBytes + least > memoryCeiling() ? kTooMuchMemory : nullptr;
}

size_t XmlParseBudget::memory() const
{
    return heldBytes_ + entityText_.bytes() + static_cast<size_t>(std::max<int64_t>(meter_.bytes(), 0));
}

void XmlParseBudget::install(xmlParserCtxtPtr parser)
{
    xmlSAXHandlerPtr sax = parser->sax;
    previous_.reset(new Callbacks{sax->startElementNs, sax->endElementNs, sax->characters, sax->cdataBlock,
                                  sax->comment, sax->processingInstruction, sax->attributeDecl, sax->elementDecl,
                                  sax->notationDecl, sax->entityDecl, sax->getEntity});
    // White space between elements is text like any other unless the
    // library was told to drop it.
    if (sax->ignorableWhitespace == sax->characters)
        sax->ignorableWhitespace = onCharacters;
    sax->startElementNs = onStartElement;
    sax->endElementNs = onEndElement;
    sax->characters = onCharacters;
    sax->cdataBlock = onCData;
    sax->comment = onComment;
    sax->processingInstruction = onProcessingInstruction;
    sax->attributeDecl = onAttributeDeclaration;
    sax->elementDecl = onElementDeclaration;
    sax->notationDecl = onNotationDeclaration;
    sax->entityDecl = onEntityDeclaration;
    sax->getEntity = onGetEntity;
    sax->serror = onError;
    // The parsers of entity texts inherit it from the document's.
    parser->_private = this;
}

XmlParseBudget* XmlParseBudget::of(void* context)
{
    return static_cast<XmlParseBudget*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

bool XmlParseBudget::proceed(xmlParserCtxtPtr parser)
{
    if (refusal_) {
        xmlStopParser(parser);
        return false;
    }
    const int size = parser->dict ? xmlDictSize(parser->dict) : 0;
    if (size > 0 && static_cast<size_t>(size) > dictionarySize_) {
        const uint64_t added = static_cast<uint64_t>(size) - dictionarySize_;
        work_ += added * (static_cast<uint64_t>(size) / kDictionaryBuckets) * kDictionaryStepWork;
        dictionarySize_ = static_cast<size_t>(size);
    }
    return within(parser);
}

void XmlParseBudget::build(xmlParserCtxtPtr parser, size_t bytes, bool copy)
{
    const size_t level = entityLevel(parser);
    treeBytes_ += bytes * (1 + level);
    if (copy || level > 0)
        entityTreeBytes_ += bytes * (1 + level);
}

bool XmlParseBudget::within(xmlParserCtxtPtr parser, size_t more)
{
    if (treeBytes_ > treeLimit_ || entityTreeBytes_ > entityTreeLimit_)
        refuse(parser, "builds too many elements");
    else if (work_ > workLimit_)
        refuse(parser, "takes too much work to parse");
    else if (memory() + more > memoryCeiling())
        refuse(parser, kTooMuchMemory);
    return refusal_ == nullptr;
}

void XmlParseBudget::refuse(xmlParserCtxtPtr parser, const char* why)
{
    if (!refusal_)
        refusal_ = why;
    // Only the parser that called: the parsers it runs inside stop on the
    // error it then reports to them, or at their next callback.
    xmlStopParser(parser);
}

void XmlParseBudget::onStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                                    int namespaceCount, const xmlChar** namespaces, int attributeCount,
                                    int defaultedCount, const xmlChar** attributes)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    XmlParseBudget* budget = of(context);
    if (!budget->proceed(parser))
        return;
    // Declared defaults count with the attributes written.
    const uint64_t declared = static_cast<uint64_t>(namespaceCount) + static_cast<uint64_t>(attributeCount);
    if (declared > kMaxAttributes) {
        budget->refuse(parser, "too many attributes on one element");
        return;
    }
    if (++budget->depth_ > kMaxDepth) {
        budget->refuse(parser, "nested too deeply");
        return;
    }
    // The parser has compared each attribute and namespace declaration with
    // those before it, and looked up the element's namespace, each prefixed
    // attribute's and each declaration's among those in scope, as the lookup
    // of their declarations in the tree then does again; and it has looked
    // the element up among those with declared defaults.
    uint64_t prefixed = 0;
    for (int i = 0; i < attributeCount; ++i)
        if (attributes[5 * i + 1])
            ++prefixed;
    const uint64_t inScope = static_cast<uint64_t>(std::max(parser->nsNr, 0)) / 2;
    budget->work_ += declared * declared / 2 + (2 + 2 * prefixed + static_cast<uint64_t>(namespaceCount)) * inScope;
    if (parser->attsDefault)
        budget->work_ += defaultsChainWork(parser);

    // Defaulted attributes reach the tree only when asked for.
    const int built = (parser->loadsubset & XML_COMPLETE_ATTRS) ? attributeCount : attributeCount - defaultedCount;
    size_t bytes = kNodeBytes;
    for (int i = 0; i < namespaceCount; ++i)
        bytes += kNamespaceBytes + stringBytes(length(namespaces[2 * i])) + stringBytes(length(namespaces[2 * i + 1]));
    for (int i = 0; i < built; ++i)
        bytes += kAttributeBytes + stringBytes(static_cast<size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]));
    budget->build(parser, bytes);
    if (!budget->within(parser))
        return;
    budget->namespaces_.startElement(parser, budget->previous_->startElement, localName, prefix, uri, namespaceCount,
                                     namespaces, attributeCount, defaultedCount, attributes);
}

void XmlParseBudget::onEndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    XmlParseBudget* budget = of(context);
    if (!budget->proceed(parser))
        return;
    if (budget->depth_ > 0)
        --budget->depth_;
    budget->previous_->endElement(context, localName, prefix, uri);
}

bool XmlParseBudget::add(xmlParserCtxtPtr parser, size_t bytes)
{
    if (!proceed(parser))
        return false;
    build(parser, bytes);
    return within(parser);
}

uint64_t XmlParseBudget::mergeWork(const xmlParserCtxt* parser, bool cdata)
{
    const xmlNode* text = mergingText(parser, cdata);
    if (!text)
        return 0;
    // The parser keeps the length of the text it appends to, until an
    // entity's copy is merged into it.
    return parser->nodemem > 0 ? static_cast<uint64_t>(std::max(parser->nodelen, 0)) : length(text->content);
}

void XmlParseBudget::onCharacters(void* context, const xmlChar* text, int length)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    XmlParseBudget* budget = of(context);
    // Past a merged copy the library no longer knows how long the text
    // node is: it measures it, reallocates it and measures it again.
    if (parser->nodemem == 0)
        budget->work_ += 3 * mergeWork(parser, false);
    if (budget->add(parser, textBytes(parser, false, length)))
        budget->previous_->characters(context, text, length);
}

void XmlParseBudget::onCData(void* context, const xmlChar* text, int length)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    XmlParseBudget* budget = of(context);
    if (parser->nodemem == 0)
        budget->work_ += 3 * mergeWork(parser, true);
    if (budget->add(parser, textBytes(parser, true, length)))
        budget->previous_->cdata(context, text, length);
}

void XmlParseBudget::onComment(void* context, const xmlChar* text)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (of(context)->add(parser, kNodeBytes + stringBytes(length(text))))
        of(context)->previous_->comment(context, text);
}

void XmlParseBudget::onProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (of(context)->add(parser, kNodeBytes + stringBytes(length(data))))
        of(context)->previous_->processingInstruction(context, target, data);
}

void XmlParseBudget::onAttributeDeclaration(void* context, const xmlChar* element, const xmlChar* name, int type,
                                            int def, const xmlChar* defaultValue, xmlEnumerationPtr values)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    XmlParseBudget* budget = of(context);
    if (!budget->proceed(parser)) {
        xmlFreeEnumeration(values);
        return;
    }
    // Each start tag of the element gets the declared defaults, and each
    // declaration is checked against those of the element before it; a
    // second declaration of an attribute is ignored.
    const bool again = parser->attsSpecial && xmlHashLookup2(parser->attsSpecial, element, name);
    if (!again && ++budget->declaredAttributes_[reinterpret_cast<const char*>(element)] > kMaxAttributes) {
        xmlFreeEnumeration(values);
        budget->refuse(parser, "too many attributes on one element");
        return;
    }
    // The parser has compared each value of an enumerated type with those
    // before it; it then files a default value under the element among
    // those with defaults, looking the element up and updating its entry.
    uint64_t count = 0;
    for (const xmlEnumeration* value = values; value; value = value->next)
        ++count;
    budget->work_ += count * count / 2;
    if (defaultValue && def != XML_ATTRIBUTE_IMPLIED && def != XML_ATTRIBUTE_REQUIRED)
        budget->work_ += 2 * defaultsChainWork(parser);
    if (!budget->within(parser)) {
        xmlFreeEnumeration(values);
        return;
    }
    budget->previous_->attributeDeclaration(context, element, name, type, def, defaultValue, values);
}

void XmlParseBudget::onElementDeclaration(void* context, const xmlChar* name, int type, xmlElementContentPtr content)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    // The parser frees the content when it is not taken.
    if (of(context)->proceed(parser))
        of(context)->previous_->elementDeclaration(context, name, type, content);
}

void XmlParseBudget::onNotationDeclaration(void* context, const xmlChar* name, const xmlChar* publicId,
                                           const xmlChar* systemId)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (of(context)->proceed(parser))
        of(context)->previous_->notationDeclaration(context, name, publicId, systemId);
}

void XmlParseBudget::onEntityDeclaration(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                                         const xmlChar* systemId, xmlChar* content)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (of(context)->proceed(parser))
        of(context)->previous_->entityDeclaration(context, name, type, publicId, systemId, content);
}

xmlEntityPtr XmlParseBudget::onGetEntity(void* context, const xmlChar* name)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    XmlParseBudget* budget = of(context);
    if (!budget->proceed(parser))
        return nullptr;
    budget->work_ += kReferenceWork + length(name);
    const size_t expandedBefore = budget->rules_ ? budget->rules_->expandedBytes() : 0;
    xmlEntityPtr entity = budget->previous_->getEntity(context, name);
    // What the reference expands to is built at once, in content or in an
    // attribute's value.
    const size_t expanded = budget->rules_ ? budget->rules_->expandedBytes() - expandedBefore : 0;
    if (!budget->within(parser, expanded))
        return nullptr;
    if (!entity)
        return nullptr;
    // Elsewhere (in an attribute's value) the library expands the entity's
    // text at each reference, reading it through.
    if (parser->instate != XML_PARSER_CONTENT) {
        budget->work_ += length(entity->content);
        return budget->within(parser) ? entity : nullptr;
    }
    if (xmlEntityPtr text = budget->entityText_.standIn(parser, entity))
        return budget->within(parser) ? text : nullptr;

    // In content, the library merges the text the entity begins with into
    // the text before it.
    const bool leadingText = entity->children ? entity->children->type == XML_TEXT_NODE
                                              : entity->content && entity->content[0] != '<';
    if (leadingText)
        budget->work_ += 2 * mergeWork(parser, false);
    // At the first reference it parses the entity's text (through the
    // callbacks) with a parser of its own, which takes on the namespaces in
    // scope.
    if (!entity->children) {
        budget->work_ += kEntityParserWork + length(entity->content) + static_cast<uint64_t>(parser->nsNr / 2);
        return budget->within(parser) ? entity : nullptr;
    }
    // A reference to an entity parsed before copies its tree.
    auto shape = budget->entityShapes_.find(entity);
    if (shape == budget->entityShapes_.end())
        shape = budget->entityShapes_.emplace(entity, shapeOf(entity->children)).first;
    if (budget->depth_ + shape->second.depth > kMaxDepth) {
        budget->refuse(parser, "nested too deeply");
        return nullptr;
    }
    budget->build(parser, shape->second.bytes, true);
    budget->work_ += shape->second.work;
    return budget->within(parser, shape->second.bytes) ? entity : nullptr;
}

void XmlParseBudget::onError(void* context, xmlErrorPtr error)
{
    // Past an error that makes the document not well-formed the library
    // reads on, without building, to the end, still doing a start tag's
    // work for each: it is told to end as xmlStopParser tells it, but its
    // input is left in place, as the error may come from where the parser
    // still reads it.
    if (!context || !error)
        return;
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    // The library stops at an allocation that fails, and at a text node it
    // will not make longer than it reads (10,000,000 bytes), but keeps
    // the document well-formed: what it built would pass for the whole.
    if (error->code == XML_ERR_NO_MEMORY) {
        XmlParseBudget* budget = of(context);
        if (!budget->refusal_)
            budget->refusal_ = error->message && std::strstr(error->message, "huge text node")
                                   ? "holds too long a text"
                                   : "not parsed: out of memory";
        return;
    }
    if (error->level != XML_ERR_FATAL)
        return;
    parser->instate = XML_PARSER_EOF;
    parser->disableSAX = 1;
}

XmlParseBudget::Shape XmlParseBudget::shapeOf(const xmlNode* first)
{
    Shape shape;
    // Copied text nearly always joins the text before it.
    if (first->type == XML_TEXT_NODE && !first->next) {
        shape.bytes = length(first->content);
        return shape;
    }
    // A copied element or attribute in a namespace finds its declaration by
    // walking up the copy, comparing the prefix with each declaration and
    // namespace on the way: by level, the prefix characters down to the top.
    std::vector<uint64_t> prefixes;
    size_t depth = 0;
    const xmlNode* node = first;
    while (node) {
        shape.bytes += nodeBytes(node);
        if (node->type == XML_ELEMENT_NODE) {
            shape.depth = std::max(shape.depth, depth + 1);
            uint64_t scope = depth > 0 ? prefixes[depth - 1] : 0;
            for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
                shape.bytes += kNamespaceBytes + stringBytes(length(ns->href)) + stringBytes(length(ns->prefix));
                scope += length(ns->prefix) + 1;
            }
            if (node->ns) {
                scope += length(node->ns->prefix) + 1;
                shape.work += scope;
            }
            prefixes.resize(depth + 1);
            prefixes[depth] = scope;
            for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                shape.bytes += kAttributeBytes - kNodeBytes;
                if (attribute->ns)
                    shape.work += scope;
                for (const xmlNode* part = attribute->children; part; part = part->next)
                    shape.bytes += nodeBytes(part);
            }
            if (node->children) {
                node = node->children;
                ++depth;
                continue;
            }
        }
        while (!node->next && depth > 0) {
            node = node->parent;
            --depth;
        }
        node = node->next;
    }
    return shape;
}

} // namespace tesvara::shim
