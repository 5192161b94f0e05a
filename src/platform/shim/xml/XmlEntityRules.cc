#include "platform/shim/xml/XmlEntityRules.h"

#include "platform/shim/base/Utf8.h"
#include "platform/shim/xml/XmlTagScan.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tesvara::shim {

namespace {

thread_local XmlEntityRules* activeRules = nullptr;

// Marks a size still being worked out: meeting it again is a loop.
const size_t kWorking = static_cast<size_t>(-1);
// Deeper nesting than libxml2 itself expands is refused.
const int kMaxNesting = 40;

bool equalsIgnoringCase(const xmlChar* text, const char* expected)
{
    return text && xmlStrcasecmp(text, reinterpret_cast<const xmlChar*>(expected)) == 0;
}

// The DTDs that declare the HTML 4 character entities, by public and by
// system identifier.
bool declaresHtmlEntities(const xmlChar* publicId, const xmlChar* systemId)
{
    static const char* const publicIds[] = {
        "-//Netscape Communications//DTD RSS 0.91//EN", "-//W3C//DTD XHTML 1.0 Strict//EN",
        "-//W3C//DTD XHTML 1.0 Transitional//EN",       "-//W3C//DTD XHTML 1.0 Frameset//EN",
        "-//W3C//DTD XHTML 1.1//EN",
    };
    static const char* const systemIds[] = {
        "http://my.netscape.com/publish/formats/rss-0.91.dtd",
        "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd",
        "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd",
        "http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd",
        "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd",
    };
    for (const char* id : publicIds)
        if (equalsIgnoringCase(publicId, id))
            return true;
    for (const char* id : systemIds)
        if (equalsIgnoringCase(systemId, id))
            return true;
    return false;
}

size_t addBounded(size_t a, size_t b, size_t bound)
{
    return a > bound || b > bound - std::min(a, bound) ? bound + 1 : a + b;
}

// The ';' that ends the name of a reference starting at from, or null when
// the name ends otherwise: the search stops where a name cannot go on, so
// the whole text is read in linear time however many '&' it holds (a
// character reference to '&' puts a bare one into the entity's text).
const xmlChar* referenceEnd(const xmlChar* from, const xmlChar* end)
{
    for (const xmlChar* at = from; at < end; ++at) {
        const xmlChar c = *at;
        if (c == ';')
            return at;
        if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == ' ' || c == '\t' || c == '\r'
            || c == '\n')
            return nullptr;
    }
    return nullptr;
}

void ignoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

xmlParserInputPtr resolveNothing(void*, const xmlChar*, const xmlChar*)
{
    return nullptr;
}

} // namespace

XmlEntityRules::XmlEntityRules(size_t documentBytes)
    : limit_(std::max(kMinExpansionBytes,
                      documentBytes > static_cast<size_t>(-1) / kExpansionRatio ? static_cast<size_t>(-1) / 2
                                                                                : documentBytes * kExpansionRatio))
{
}

XmlEntityRules::~XmlEntityRules()
{
    if (activeRules == this)
        activeRules = previous_;
}

void XmlEntityRules::install(xmlParserCtxtPtr parser)
{
    xmlSAXHandlerPtr sax = parser->sax;
    sax->internalSubset = onInternalSubset;
    sax->externalSubset = ignoreExternalSubset;
    sax->resolveEntity = resolveNothing;
    sax->entityDecl = onEntityDeclaration;
    sax->unparsedEntityDecl = onUnparsedEntityDeclaration;
    sax->getEntity = onGetEntity;
    if (activeRules != this) {
        previous_ = activeRules;
        activeRules = this;
    }
}

XmlEntityRules* XmlEntityRules::active()
{
    return activeRules;
}

void XmlEntityRules::refuse(xmlParserCtxtPtr parser, const char* why)
{
    if (!refused_)
        refusal_ = why;
    refused_ = true;
    // Only the parser that called: an entity's own parser may be running
    // inside the document's, which must not be torn down under it. The
    // document's parser stops at its next step that asks for an entity.
    xmlStopParser(parser);
}

void XmlEntityRules::onInternalSubset(void* context, const xmlChar* name, const xmlChar* publicId,
                                      const xmlChar* systemId)
{
    xmlSAX2InternalSubset(context, name, publicId, systemId);
    if (XmlEntityRules* rules = active())
        rules->htmlEntities_ = declaresHtmlEntities(publicId, systemId);
}

void XmlEntityRules::onEntityDeclaration(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                                         const xmlChar* systemId, xmlChar* content)
{
    XmlEntityRules* rules = active();
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (!rules) {
        xmlStopParser(parser);
        return;
    }
    if (type == XML_INTERNAL_GENERAL_ENTITY && !rules->refused_) {
        // Its text becomes content wherever it is referenced: a start tag in
        // it costs the library what one in the document would.
        const std::string_view text = content ? std::string_view(reinterpret_cast<const char*>(content))
                                              : std::string_view();
        if (!XmlTagScan::attributesWithin(text)) {
            rules->refuse(parser, "too many attributes on one element");
            return;
        }
        xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
        return;
    }
    // External and parameter entities: reading or expanding them is never
    // needed for a feed, and could reach files or the network.
    rules->refuse(parser, type == XML_INTERNAL_PARAMETER_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY
                              ? "declares a parameter entity"
                              : "declares an external entity");
}

void XmlEntityRules::onUnparsedEntityDeclaration(void* context, const xmlChar* name, const xmlChar* publicId,
                                                 const xmlChar* systemId, const xmlChar*)
{
    onEntityDeclaration(context, name, XML_EXTERNAL_GENERAL_UNPARSED_ENTITY, publicId, systemId, nullptr);
}

xmlEntityPtr XmlEntityRules::onGetEntity(void* context, const xmlChar* name)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    XmlEntityRules* rules = active();
    if (!rules || rules->refused_)
        return nullptr;
    xmlEntityPtr entity = xmlSAX2GetEntity(context, name);
    if (!entity && rules->htmlEntities_ && parser->inSubset == 0)
        entity = rules->builtInEntity(parser, name);
    if (entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY && !rules->charge(parser, entity))
        return nullptr;
    return entity;
}

xmlEntityPtr XmlEntityRules::builtInEntity(xmlParserCtxtPtr parser, const xmlChar* name)
{
    const htmlEntityDesc* known = htmlEntityLookup(name);
    // The five ASCII ones are XML's own and never looked up here.
    if (!known || known->value < 0x80 || !parser->myDoc || !parser->myDoc->intSubset)
        return nullptr;
    const std::string text = utf8FromWide(std::wstring(1, static_cast<wchar_t>(known->value)));
    // Declared in the document's DTD as if the DTD had been read.
    return xmlAddDocEntity(parser->myDoc, name, XML_INTERNAL_GENERAL_ENTITY, nullptr, nullptr,
                           reinterpret_cast<const xmlChar*>(text.c_str()));
}

bool XmlEntityRules::charge(xmlParserCtxtPtr parser, xmlEntityPtr entity)
{
    // Inside an entity's own text its references are part of the entity's
    // expanded size, already charged where the entity was referenced; the
    // parser also looks an entity up once as it declares it.
    if (parser->depth > 0 || parser->instate == XML_PARSER_ENTITY_VALUE)
        return true;
    expandedBytes_ = addBounded(expandedBytes_, expandedSize(parser, entity, 0), limit_);
    if (expandedBytes_ <= limit_)
        return true;
    refuse(parser, "entities expand past the bound");
    return false;
}

size_t XmlEntityRules::expandedSize(xmlParserCtxtPtr parser, xmlEntityPtr entity, int depth)
{
    if (entity->etype != XML_INTERNAL_GENERAL_ENTITY)
        return entity->content ? static_cast<size_t>(xmlStrlen(entity->content)) : 0;
    const auto known = sizes_.find(entity);
    if (known != sizes_.end())
        return known->second == kWorking ? limit_ + 1 : known->second;
    if (depth > kMaxNesting)
        return limit_ + 1;
    sizes_[entity] = kWorking;

    size_t total = 0;
    const xmlChar* text = entity->content;
    const xmlChar* end = text ? text + std::max(entity->length, 0) : text;
    while (text < end && total <= limit_) {
        const xmlChar* semicolon = nullptr;
        if (*text == '&' && text + 1 < end && text[1] != '#')
            semicolon = referenceEnd(text + 1, end);
        if (!semicolon) {
            // Plain text; a character reference is never longer than its
            // text.
            ++total;
            ++text;
            continue;
        }
        const std::string name(reinterpret_cast<const char*>(text + 1), static_cast<size_t>(semicolon - text - 1));
        const xmlChar* innerName = reinterpret_cast<const xmlChar*>(name.c_str());
        size_t size = 0;
        if (xmlEntityPtr predefined = xmlGetPredefinedEntity(innerName))
            size = static_cast<size_t>(xmlStrlen(predefined->content));
        else if (xmlEntityPtr inner = parser->myDoc ? xmlGetDocEntity(parser->myDoc, innerName) : nullptr)
            size = expandedSize(parser, inner, depth + 1);
        else if (htmlEntities_ && htmlEntityLookup(innerName))
            size = 4;
        total = addBounded(total, size, limit_);
        text = semicolon + 1;
    }
    sizes_[entity] = std::min(total, limit_ + 1);
    return sizes_[entity];
}

} // namespace tesvara::shim
