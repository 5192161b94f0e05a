#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

// Declared here and defined in render/Geometry.h: the document interface sits
// below the render layer, and only readers of screenRect need the type whole.
struct Rect;

// A read-only node of a DomDocument: an element, or a text, comment or other
// node (whose tag name is empty).
class DomNode {
public:
    // True when getAttribute(name) is not empty (on a parsed HTML page: when
    // the element has the attribute, even an empty one).
    virtual bool hasAttribute(const std::wstring& name) = 0;
    // The attribute's value; empty when absent.
    virtual std::wstring getAttribute(const std::wstring& name) = 0;
    virtual void setAttribute(const std::wstring& name, const std::wstring& value) = 0;
    // Empty for a node that is not an element.
    virtual std::wstring tagName() = 0;
    virtual std::wstring namespaceURI() = 0;
    // The text content of the node and its descendants.
    virtual std::wstring text() = 0;
    // In screen pixels; zero when the node is not on screen.
    virtual Rect screenRect() = 0;
    // Empty at the top of the tree.
    virtual boost::shared_ptr<DomNode> parent() = 0;
    // Every child node in document order.
    virtual std::vector<boost::shared_ptr<DomNode>> children() = 0;
    // The first child whose tag name equals the name exactly; empty when none.
    virtual boost::shared_ptr<DomNode> firstChildByTag(const std::wstring& name) = 0;
    virtual std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) = 0;
    virtual ~DomNode() {}

    // tagName() and namespaceURI() written into the caller's strings, whose
    // room is reused: a reader walking many nodes allocates nothing per node.
    virtual void readName(std::wstring& tagName, std::wstring& namespaceUri);

    // The nearest "a" sibling before (or after) the first sibling, in document
    // order, that has this node's tag name and "class" (both ignoring case)
    // and has such an anchor on that side; empty when there is none.
    virtual boost::shared_ptr<DomNode> previousSiblingAnchor();
    virtual boost::shared_ptr<DomNode> nextSiblingAnchor();

private:
    boost::shared_ptr<DomNode> siblingAnchor(bool before);
};

} // namespace tesvara
