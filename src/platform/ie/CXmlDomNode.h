#pragma once

#include "core/utils/DomNode.h"
#include "platform/shim/xml/XmlDocument.h"

namespace tesvara {

// One node of a parsed XML document: element, attribute, text or other.
class CXmlDomNode : public DomNode {
public:
    explicit CXmlDomNode(const shim::XmlNode& node);

    // Empty for a null node.
    static boost::shared_ptr<DomNode> wrap(const shim::XmlNode& node);
    static std::vector<boost::shared_ptr<DomNode>> wrapAll(const std::vector<shim::XmlNode>& nodes);

    bool hasAttribute(const std::wstring& name) override;
    // Matched by qualified name exactly: a prefixed attribute is found only
    // under its prefixed name.
    std::wstring getAttribute(const std::wstring& name) override;
    // Documents are read-only: does nothing.
    void setAttribute(const std::wstring& name, const std::wstring& value) override;
    std::wstring tagName() override;
    std::wstring namespaceURI() override;
    std::wstring text() override;
    // Never on screen: the zero rectangle.
    Rect screenRect() override;
    boost::shared_ptr<DomNode> parent() override;
    std::vector<boost::shared_ptr<DomNode>> children() override;
    boost::shared_ptr<DomNode> firstChildByTag(const std::wstring& name) override;
    std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) override;
    void readName(std::wstring& tag, std::wstring& namespaceUri) override;

    // The node underneath, for tools that show the whole tree.
    const shim::XmlNode& xmlNode() const { return node_; }

private:
    void appendTagName(std::wstring& name) const;

    shim::XmlNode node_;
};

} // namespace tesvara
