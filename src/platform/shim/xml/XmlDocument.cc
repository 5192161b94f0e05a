#include "platform/shim/xml/XmlDocument.h"

#include "platform/shim/xml/XmlEncoding.h"
#include "platform/shim/xml/XmlEntityRules.h"
#include "platform/shim/xml/XmlMemoryMeter.h"
#include "platform/shim/xml/XmlParseBudget.h"
#include "platform/shim/xml/XmlTagScan.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tesvara::shim {

static_assert(XmlDocument::kWholeTextBytes <= XML_MAX_LOOKUP_LIMIT, "whole text past the library's lookahead limit");

namespace {

// No DTD, entity or XInclude is ever read from anywhere.
xmlParserInputPtr refuseExternalLoad(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XmlMemoryMeter::install();
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalLoad);
    });
}

inline const char* chars(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isBlank(const xmlChar* text)
{
    if (!text)
        return true;
    for (const xmlChar* p = text; *p; ++p)
        if (!isXmlSpace(static_cast<char>(*p)))
            return false;
    return true;
}

std::string_view trimXmlSpace(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && isXmlSpace(text[begin]))
        ++begin;
    while (end > begin && isXmlSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string_view view(const xmlChar* text)
{
    return text ? std::string_view(chars(text)) : std::string_view();
}

bool isIgnoredChild(const xmlNode* node)
{
    return node->type == XML_TEXT_NODE && isBlank(node->content);
}

std::string qualifiedName(const xmlNode* node)
{
    std::string name;
    if (node->ns && node->ns->prefix) {
        name = chars(node->ns->prefix);
        name += ':';
    }
    if (node->name)
        name += chars(node->name);
    return name;
}

// Whether prefix:name (name alone without a prefix) spells `wanted`, without
// building the name.
bool qualifiedNameIs(const xmlChar* prefix, const xmlChar* name, std::string_view wanted)
{
    if (prefix) {
        const std::string_view p(chars(prefix));
        if (wanted.size() <= p.size() || wanted.compare(0, p.size(), p) != 0 || wanted[p.size()] != ':')
            return false;
        wanted.remove_prefix(p.size() + 1);
    }
    return wanted == std::string_view(name ? chars(name) : "");
}

bool hasQualifiedName(const xmlNode* node, std::string_view wanted)
{
    return qualifiedNameIs(node->ns ? node->ns->prefix : nullptr, node->name, wanted);
}

// Whether white space between two elements on one line separates words, as
// in "<b>Foo</b> <i>Bar</i>"; indentation spans lines and separates nothing.
bool isSpaceBetweenWords(const xmlChar* text)
{
    return text && *text && !std::strpbrk(chars(text), "\r\n");
}

// Text and CDATA below the node in document order. Entities are expanded
// into text by the parser; a reference to one that is not declared (in a DTD
// that was not read) is skipped.
void appendText(const xmlNode* top, std::string& out)
{
    const xmlNode* node = top->children;
    while (node) {
        if (node->type == XML_TEXT_NODE) {
            if (!isBlank(node->content))
                out += chars(node->content);
            else if (isSpaceBetweenWords(node->content) && !out.empty() && !isXmlSpace(out.back()))
                out += ' ';
        } else if (node->type == XML_CDATA_SECTION_NODE) {
            if (node->content)
                out += chars(node->content);
        } else if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next) {
            node = node->parent;
            if (node == top)
                return;
        }
        if (node)
            node = node->next;
    }
}

// The attribute's text: its one text part as it stands (what the parser
// nearly always makes), else its parts joined in the buffer.
std::string_view attributeValue(const xmlAttr* attribute, std::string& buffer)
{
    const xmlNode* only = attribute->children;
    if (only && !only->next && only->type == XML_TEXT_NODE)
        return view(only->content);
    buffer.clear();
    for (const xmlNode* part = attribute->children; part; part = part->next)
        if (part->type == XML_TEXT_NODE && part->content)
            buffer += chars(part->content);
    return buffer;
}

std::string attributeValue(const xmlAttr* attribute)
{
    std::string buffer;
    return std::string(attributeValue(attribute, buffer));
}

// The text handed to the library a piece at a time, as it reads a file: it
// then keeps only the part it still looks at.
struct TextReader {
    std::string_view text;
    size_t at = 0;

    static int read(void* context, char* buffer, int length)
    {
        auto* reader = static_cast<TextReader*>(context);
        const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), reader->text.size() - reader->at);
        std::memcpy(buffer, reader->text.data() + reader->at, count);
        reader->at += count;
        return static_cast<int>(count);
    }
};

// How the text reaches the library: whole (it copies it, within the
// parse's memory); a piece at a time as it reads a file (it keeps only the
// part it still looks at); or pushed a piece at a time, where it reads a
// tag only once all of it has come (it keeps the part it has not read).
enum class Reading { Whole, PieceAtATime, Pushed };

// What is pushed at once: pieces large enough that a tag longer than one is
// looked for among the pieces only a few times over.
const size_t kPushedPieceBytes = size_t(1) << 20;

// Parses UTF-8 text. Telling the library the encoding would run every byte
// through its UTF-8 to UTF-8 decoder; left to itself it reads UTF-8 as it
// is, once the first bytes cannot pass for UTF-16, UTF-32 or EBCDIC (which
// valid UTF-8 can do only with a zero byte among them). A leading mark is
// skipped either way.
//
// Text handed over whole or pushed past the library's lookahead limit can be
// refused near its end ("Huge input lookup": the check for a runaway
// lookahead then counts from the start) unless the library is told the input
// is huge.
xmlDocPtr parseUtf8(xmlParserCtxtPtr parser, std::string_view text, int options, Reading reading)
{
    const bool plainStart = text.size() < 4 || std::memchr(text.data(), 0, 4) == nullptr;
    const char* encoding = plainStart ? nullptr : "UTF-8";
    if (reading != Reading::PieceAtATime && text.size() > XmlDocument::kWholeTextBytes)
        options |= XML_PARSE_HUGE;
    xmlDocPtr doc;
    if (reading == Reading::Whole)
        doc = xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), nullptr, encoding, options);
    else if (reading == Reading::Pushed) {
        xmlCtxtUseOptions(parser, options);
        // Read as UTF-8 from the first byte, not as what its first bytes
        // could pass for.
        if (encoding)
            parser->charset = XML_CHAR_ENCODING_UTF8;
        for (size_t at = 0; at < text.size() && parser->instate != XML_PARSER_EOF; at += kPushedPieceBytes)
            xmlParseChunk(parser, text.data() + at, static_cast<int>(std::min(kPushedPieceBytes, text.size() - at)), 0);
        xmlParseChunk(parser, nullptr, 0, 1);
        doc = parser->myDoc;
        parser->myDoc = nullptr;
    } else {
        TextReader reader{text};
        doc = xmlCtxtReadIO(parser, TextReader::read, nullptr, &reader, nullptr, encoding, options);
    }
    // As when the encoding is named: the document says what it was read as.
    if (doc && !doc->encoding)
        doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    return doc;
}

const char kNotWellFormed[] = "not well-formed XML";

// One parse of the UTF-8 text, under rules and a budget of its own, with
// `held` bytes held beside it; null with the refusal in words when the
// document is refused.
xmlDocPtr parseWithinBudget(std::string_view text, size_t held, Reading reading, const char*& refusal)
{
    xmlParserCtxtPtr parser = reading == Reading::Pushed ? xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr)
                                                         : xmlNewParserCtxt();
    if (!parser) {
        refusal = "not parsed: out of memory";
        return nullptr;
    }
    XmlEntityRules rules(text.size());
    rules.install(parser);
    XmlParseBudget budget(text.size(), held, &rules);
    budget.install(parser);

    // The text is UTF-8 now, whatever its declaration says; entities are
    // expanded into the text, under the rules.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC
                        | XML_PARSE_NOENT;
    xmlDocPtr doc = parseUtf8(parser, text, options, reading);
    const bool wellFormed = parser->wellFormed != 0;
    // The library's own bound on the depth of elements.
    const bool tooDeep = parser->lastError.code == XML_ERR_INTERNAL_ERROR && parser->lastError.message
                         && std::strstr(parser->lastError.message, "Excessive depth") != nullptr;
    xmlFreeParserCtxt(parser);

    if (doc && (rules.refused() || budget.refused() || !wellFormed)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (!doc)
        refusal = rules.refused()    ? rules.refusal()
                  : budget.refused() ? budget.refusal()
                  : tooDeep          ? "nested too deeply"
                                     : kNotWellFormed;
    return doc;
}

// Feeds in the field often start with a blank line (or white space and then
// a byte-order mark) before their declaration, which must come first: the
// white space is dropped. Not where a zero byte follows, as the space would
// then be the first half of a UTF-16 character.
std::string_view skipLeadingSpace(std::string_view bytes)
{
    size_t at = 0;
    while (at < bytes.size() && isXmlSpace(bytes[at]))
        ++at;
    if (at == 0 || (at < bytes.size() && bytes[at] == '\0'))
        return bytes;
    return bytes.substr(at);
}

} // namespace

boost::shared_ptr<XmlDocument> XmlDocument::load(std::string_view bytes, std::string_view httpCharset,
                                                 std::string* refusal)
{
    const auto refuse = [refusal](const char* why) {
        if (refusal)
            *refusal = why;
        return boost::shared_ptr<XmlDocument>();
    };
    bytes = skipLeadingSpace(bytes);
    if (bytes.empty())
        return refuse("empty");
    // Converting the text can take several times its size on the way.
    if (bytes.size() > static_cast<size_t>(INT32_MAX) || bytes.size() > XmlParseBudget::memoryCeiling() / 8)
        return refuse("too large");
    // Valid UTF-8 is parsed where it lies; other text is converted first.
    std::string converted;
    const std::string_view text = XmlEncoding::toUtf8(bytes, converted, httpCharset);
    if (text.empty())
        return refuse("in an encoding that cannot be read");
    if (text.size() > static_cast<size_t>(INT32_MAX))
        return refuse("too large");
    // While the parse runs the bytes stay, with the text converted from them.
    const size_t held = bytes.size() + (text.data() == converted.data() ? converted.capacity() : 0);
    // A start tag of tens of thousands of attributes, or a declaration of
    // as many names, would keep the library busy for minutes before it says
    // a word: no feed carries so many.
    XmlTagScan::Counts tags;
    if (const char* why = XmlTagScan::refusal(text, tags))
        return refuse(why);
    if (const char* why = XmlParseBudget::refusalBeforeParse(tags, held))
        return refuse(why);
    initialiseLibrary();

    // Text up to the library's lookahead limit is handed over whole: read a
    // piece at a time, the library loses its place in its buffer on a long
    // name of three-byte characters and calls a well-formed document not
    // well-formed. A longer text is read a piece at a time, holding less;
    // where that finds it not well-formed it is read again, pushed, as huge
    // input: that holds no copy of the whole either, and no tag is cut
    // between pieces. (The library cannot read the text where it lies: it
    // counts on a zero after the text, and its reading of memory it does
    // not own loses its place near the end.) The budgets bound the rest as
    // they bound every parse.
    const bool longText = text.size() > kWholeTextBytes;
    const char* why = nullptr;
    xmlDocPtr doc = parseWithinBudget(text, held, longText ? Reading::PieceAtATime : Reading::Whole, why);
    if (!doc && longText && why == kNotWellFormed)
        doc = parseWithinBudget(text, held, Reading::Pushed, why);
    if (!doc)
        return refuse(why);
    return boost::shared_ptr<XmlDocument>(new XmlDocument(doc));
}

XmlDocument::XmlDocument(_xmlDoc* doc) : doc_(doc) {}

XmlDocument::~XmlDocument()
{
    xmlFreeDoc(doc_);
}

XmlNode XmlDocument::documentNode()
{
    return XmlNode(shared_from_this(), reinterpret_cast<xmlNodePtr>(doc_));
}

XmlNode XmlDocument::documentElement()
{
    xmlNodePtr root = xmlDocGetRootElement(doc_);
    return root ? XmlNode(shared_from_this(), root) : XmlNode();
}

XmlNode::XmlNode(const boost::shared_ptr<XmlDocument>& owner, _xmlNode* node)
    : owner_(owner), node_(node)
{
}

XmlNode::Kind XmlNode::kind() const
{
    if (!node_)
        return Null;
    switch (node_->type) {
    case XML_ELEMENT_NODE: return Element;
    case XML_ATTRIBUTE_NODE: return Attribute;
    case XML_TEXT_NODE: return Text;
    case XML_CDATA_SECTION_NODE: return CData;
    case XML_COMMENT_NODE: return Comment;
    case XML_PI_NODE: return ProcessingInstruction;
    case XML_DOCUMENT_NODE: return Document;
    default: return Other;
    }
}

std::string XmlNode::tagName() const
{
    if (!node_ || node_->type != XML_ELEMENT_NODE)
        return std::string();
    return qualifiedName(node_);
}

std::string XmlNode::namespaceUri() const
{
    if (!node_ || (node_->type != XML_ELEMENT_NODE && node_->type != XML_ATTRIBUTE_NODE))
        return std::string();
    if (!node_->ns || !node_->ns->href)
        return std::string();
    return chars(node_->ns->href);
}

std::string_view XmlNode::prefix() const
{
    if (!node_ || node_->type != XML_ELEMENT_NODE || !node_->ns)
        return std::string_view();
    return view(node_->ns->prefix);
}

std::string_view XmlNode::localName() const
{
    if (!node_ || node_->type != XML_ELEMENT_NODE)
        return std::string_view();
    return view(node_->name);
}

std::string_view XmlNode::namespaceUriView() const
{
    if (!node_ || (node_->type != XML_ELEMENT_NODE && node_->type != XML_ATTRIBUTE_NODE) || !node_->ns)
        return std::string_view();
    return view(node_->ns->href);
}

std::string XmlNode::text() const
{
    std::string buffer;
    return std::string(text(buffer));
}

std::string_view XmlNode::text(std::string& buffer) const
{
    if (!node_)
        return std::string_view();
    switch (node_->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return trimXmlSpace(view(node_->content));
    case XML_ATTRIBUTE_NODE:
        return attributeValue(reinterpret_cast<const xmlAttr*>(node_), buffer);
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE: {
        // Most elements that hold text hold one run of it.
        const xmlNode* only = node_->children;
        if (only && !only->next && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE))
            return trimXmlSpace(view(only->content));
        buffer.clear();
        appendText(node_, buffer);
        return trimXmlSpace(buffer);
    }
    default:
        return std::string_view();
    }
}

XmlNode XmlNode::parent() const
{
    if (!node_ || !node_->parent)
        return XmlNode();
    return XmlNode(owner_, node_->parent);
}

std::vector<XmlNode> XmlNode::childNodes() const
{
    std::vector<XmlNode> children;
    if (!node_ || node_->type == XML_ATTRIBUTE_NODE)
        return children;
    for (xmlNodePtr child = node_->children; child; child = child->next)
        if (!isIgnoredChild(child))
            children.push_back(XmlNode(owner_, child));
    return children;
}

std::vector<std::pair<std::string, std::string>> XmlNode::attributes() const
{
    std::vector<std::pair<std::string, std::string>> result;
    if (!node_ || node_->type != XML_ELEMENT_NODE)
        return result;
    for (const xmlNs* ns = node_->nsDef; ns; ns = ns->next) {
        std::string name = "xmlns";
        if (ns->prefix) {
            name += ':';
            name += chars(ns->prefix);
        }
        result.emplace_back(name, ns->href ? chars(ns->href) : "");
    }
    for (const xmlAttr* attribute = node_->properties; attribute; attribute = attribute->next) {
        std::string name;
        if (attribute->ns && attribute->ns->prefix) {
            name = chars(attribute->ns->prefix);
            name += ':';
        }
        name += chars(attribute->name);
        result.emplace_back(name, attributeValue(attribute));
    }
    return result;
}

bool XmlNode::attribute(std::string_view name, std::string& value) const
{
    std::string buffer;
    std::string_view found;
    if (!attribute(name, buffer, found))
        return false;
    value.assign(found);
    return true;
}

bool XmlNode::attribute(std::string_view name, std::string& buffer, std::string_view& value) const
{
    if (!node_ || node_->type != XML_ELEMENT_NODE)
        return false;
    // In the order attributes() lists them: namespace declarations first.
    static const xmlChar xmlns[] = "xmlns";
    for (const xmlNs* ns = node_->nsDef; ns; ns = ns->next) {
        const bool match = ns->prefix ? qualifiedNameIs(xmlns, ns->prefix, name) : name == "xmlns";
        if (match) {
            value = view(ns->href);
            return true;
        }
    }
    for (const xmlAttr* attribute = node_->properties; attribute; attribute = attribute->next) {
        if (qualifiedNameIs(attribute->ns ? attribute->ns->prefix : nullptr, attribute->name, name)) {
            value = attributeValue(attribute, buffer);
            return true;
        }
    }
    return false;
}

XmlNode XmlNode::firstChildNamed(std::string_view name) const
{
    if (!node_ || node_->type == XML_ATTRIBUTE_NODE)
        return XmlNode();
    for (xmlNodePtr child = node_->children; child; child = child->next) {
        if (isIgnoredChild(child))
            continue;
        // Other kinds have an empty tag name.
        if (child->type == XML_ELEMENT_NODE ? hasQualifiedName(child, name) : name.empty())
            return XmlNode(owner_, child);
    }
    return XmlNode();
}

std::vector<XmlNode> XmlNode::getElementsByTagName(const std::string& name) const
{
    std::vector<XmlNode> found;
    if (!node_ || (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE))
        return found;
    const bool any = name == "*";
    xmlNodePtr node = node_->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            if (any || hasQualifiedName(node, name))
                found.push_back(XmlNode(owner_, node));
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        while (node && !node->next) {
            node = node->parent;
            if (node == node_)
                return found;
        }
        if (node)
            node = node->next;
    }
    return found;
}

std::string XmlNode::xml() const
{
    if (!node_)
        return std::string();
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return std::string();
    std::string text;
    if (xmlNodeDump(buffer, node_->doc, node_, 0, 0) >= 0)
        text.assign(chars(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

} // namespace tesvara::shim
