#pragma once

#include "core/utils/DomNode.h"
#include "platform/shim/html/HtmlDocument.h"

namespace tesvara {

// One node of a parsed HTML page: an element, a text or a comment node, or
// the document node above the "html" element.
class DomNodeWin : public DomNode {
public:
    explicit DomNodeWin(const shim::HtmlNode& node);

    // Empty for a null node.
    static boost::shared_ptr<DomNode> wrap(const shim::HtmlNode& node);
    // What a walk through this interface holds for each node it has at once
    // (a node's children come wrapped together: each costs its wrapper and
    // its place in the list), as HtmlDocument::parse counts it.
    static size_t walkBytesPerNode();
    static std::vector<boost::shared_ptr<DomNode>> wrapAll(const std::vector<shim::HtmlNode>& nodes);

    // Whether the element has an attribute of exactly that name, even an
    // empty one.
    bool hasAttribute(const std::wstring& name) override;
    // The value of the attribute of exactly that name (any case of "class"
    // reads the class). An "href" (any case) or "src" value that begins with
    // "about:blank" loses those 11 characters, and otherwise one that begins
    // with "about:" loses those 6, leaving the address as written.
    std::wstring getAttribute(const std::wstring& name) override;
    // Elements only.
    void setAttribute(const std::wstring& name, const std::wstring& value) override;
    // In lower case; empty for text, comment and document nodes.
    std::wstring tagName() override;
    // Always empty on HTML pages.
    std::wstring namespaceURI() override;
    // The text the element shows; empty for other nodes.
    std::wstring text() override;
    // Parsed pages are never on screen: the zero rectangle.
    Rect screenRect() override;
    // Empty above the document node.
    boost::shared_ptr<DomNode> parent() override;
    // Every child node, text and comment nodes included. Their wrappers
    // share one block, which lives as long as any of them.
    std::vector<boost::shared_ptr<DomNode>> children() override;
    boost::shared_ptr<DomNode> firstChildByTag(const std::wstring& name) override;
    // Direct children whose tag name equals the name exactly; deeper
    // descendants are not searched.
    std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) override;

    // The node underneath, for tools that show the whole tree.
    const shim::HtmlNode& htmlNode() const { return node_; }

protected:
    // Null while the node is handed to another thread.
    shim::HtmlNode node_;
};

} // namespace tesvara
