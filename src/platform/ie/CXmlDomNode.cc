#include "platform/ie/CXmlDomNode.h"

#include "core/utils/TextUtils.h"
#include "render/Geometry.h"

#include <boost/make_shared.hpp>

namespace tesvara {

CXmlDomNode::CXmlDomNode(const shim::XmlNode& node) : node_(node) {}

boost::shared_ptr<DomNode> CXmlDomNode::wrap(const shim::XmlNode& node)
{
    if (node.isNull())
        return boost::shared_ptr<DomNode>();
    // One allocation for the node and its count.
    return boost::make_shared<CXmlDomNode>(node);
}

std::vector<boost::shared_ptr<DomNode>> CXmlDomNode::wrapAll(const std::vector<shim::XmlNode>& nodes)
{
    std::vector<boost::shared_ptr<DomNode>> wrapped;
    wrapped.reserve(nodes.size());
    for (const shim::XmlNode& node : nodes)
        wrapped.push_back(wrap(node));
    return wrapped;
}

bool CXmlDomNode::hasAttribute(const std::wstring& name)
{
    std::string value;
    return node_.attribute(toUtf8(name), value) && !value.empty();
}

std::wstring CXmlDomNode::getAttribute(const std::wstring& name)
{
    std::string value;
    if (!node_.attribute(toUtf8(name), value))
        return std::wstring();
    return fromUtf8(value);
}

void CXmlDomNode::setAttribute(const std::wstring&, const std::wstring&)
{
}

std::wstring CXmlDomNode::tagName()
{
    return fromUtf8(node_.tagName());
}

std::wstring CXmlDomNode::namespaceURI()
{
    return fromUtf8(node_.namespaceUri());
}

std::wstring CXmlDomNode::text()
{
    return fromUtf8(node_.text());
}

Rect CXmlDomNode::screenRect()
{
    return Rect();
}

boost::shared_ptr<DomNode> CXmlDomNode::parent()
{
    return wrap(node_.parent());
}

std::vector<boost::shared_ptr<DomNode>> CXmlDomNode::children()
{
    return wrapAll(node_.childNodes());
}

boost::shared_ptr<DomNode> CXmlDomNode::firstChildByTag(const std::wstring& name)
{
    return wrap(node_.firstChildNamed(toUtf8(name)));
}

std::vector<boost::shared_ptr<DomNode>> CXmlDomNode::getElementsByTagName(const std::wstring& name)
{
    if (node_.kind() != shim::XmlNode::Element)
        return std::vector<boost::shared_ptr<DomNode>>();
    return wrapAll(node_.getElementsByTagName(toUtf8(name)));
}

} // namespace tesvara
