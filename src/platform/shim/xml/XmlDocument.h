#pragma once

// A read-only XML document over libxml2, shaped like the DOM the platform's
// XML classes read: qualified names, namespace URIs, attribute maps, child
// lists and element text.
//
// The document's bytes read in its own encoding (XmlEncoding). The parser
// never touches the network or the disk: no DTD is loaded, and a document
// that declares anything but internal entities is refused; internal entities
// expand within a bound (XmlEntityRules). What the parse builds and the work
// it takes are bounded by the document's size, and what it holds by one
// ceiling whatever the size (XmlParseBudget). All text handed out is UTF-8.

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace tesvara::shim {

class XmlNode;

class XmlDocument : public boost::enable_shared_from_this<XmlDocument> {
public:
    // Text up to this many bytes (as UTF-8) is handed to the library whole,
    // longer text a piece at a time (and whole again, as huge input, where
    // that finds it not well-formed): the library's lookahead limit.
    static constexpr size_t kWholeTextBytes = 10000000;

    // The parsed document, or empty when the bytes are empty or not
    // well-formed, or break the entity rules. The charset of the HTTP
    // response, when there was one, counts when the document declares none.
    // When the document is refused, `refusal` (if given) says why in words:
    // "not well-formed XML", or the limit that refused it ("too many
    // attributes on one element", "nested too deeply", "builds too many
    // elements", "takes too much work to parse", "takes too much memory to
    // parse", "holds too long a text", "too large", ...).
    static boost::shared_ptr<XmlDocument> load(std::string_view bytes,
                                               std::string_view httpCharset = std::string_view(),
                                               std::string* refusal = nullptr);

    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // The document node itself (whose parent is empty).
    XmlNode documentNode();
    // The root element; a null node when there is none.
    XmlNode documentElement();

    // The library's tree, for tests that compare it with another.
    const _xmlDoc* treeForTesting() const { return doc_; }

private:
    explicit XmlDocument(_xmlDoc* doc);
    _xmlDoc* doc_;
};

// One node of a document. Copies share the document, which lives as long as
// any of its nodes.
class XmlNode {
public:
    enum Kind { Null, Element, Attribute, Text, CData, Comment, ProcessingInstruction, Document, Other };

    XmlNode() : node_(nullptr) {}
    XmlNode(const boost::shared_ptr<XmlDocument>& owner, _xmlNode* node);

    bool isNull() const { return node_ == nullptr; }
    Kind kind() const;
    // Elements: the name as written, prefix included. Empty for other kinds.
    std::string tagName() const;
    std::string namespaceUri() const;
    // The parts of tagName() and namespaceUri() as views into the document,
    // valid while it lives; the prefix is empty when there is none.
    std::string_view prefix() const;
    std::string_view localName() const;
    std::string_view namespaceUriView() const;
    // The text of the node and its descendants joined, without white-space
    // only text nodes (but for one space where such a node without a line
    // break stands between words, as in "<b>Foo</b> <i>Bar</i>"), comments or
    // entity references, trimmed at both ends.
    std::string text() const;
    // The same text as a view: into the document when one run of text holds
    // it all, else into the buffer. Valid while both live and are unchanged.
    std::string_view text(std::string& buffer) const;
    XmlNode parent() const;
    // Child nodes in document order; text nodes holding only white space are
    // not children.
    std::vector<XmlNode> childNodes() const;
    // Attributes by qualified name, namespace declarations included
    // ("xmlns", "xmlns:prefix").
    std::vector<std::pair<std::string, std::string>> attributes() const;
    // The first attribute of that qualified name in the order attributes()
    // gives, read straight from the element; false when it has none.
    bool attribute(std::string_view name, std::string& value) const;
    // The same value as a view, into the document or the buffer as text()
    // gives one.
    bool attribute(std::string_view name, std::string& buffer, std::string_view& value) const;
    // The first child whose tag name (empty for other kinds than elements)
    // equals the name; a null node when there is none.
    XmlNode firstChildNamed(std::string_view name) const;
    // Descendant elements (not the node itself) whose qualified name equals
    // the name, in document order; "*" matches every element.
    std::vector<XmlNode> getElementsByTagName(const std::string& name) const;
    // The node written out as XML; empty for a null node.
    std::string xml() const;

private:
    boost::shared_ptr<XmlDocument> owner_;
    _xmlNode* node_;
};

} // namespace tesvara::shim
