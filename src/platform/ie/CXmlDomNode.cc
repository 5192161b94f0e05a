/*
 * Adapts nodes of a parsed XML document to the DomNode interface, converting between the callers'
 * wide strings and the parser's UTF-8. Moves through the tree ask the underlying node and pass the
 * answer through wrap for one node or wrapAll for a list, so a null node becomes an empty pointer.
 * Qualified names are built in appendTagName, which tagName and readName share.
 */
#include "platform/ie/CXmlDomNode.h"

#include "core/utils/TextUtils.h"
#include "core/utils/Utf8Text.h"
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
    if (nodes.empty())
        return wrapped;
    // One allocation holds every wrapper: each shares the block's count, so
    // a list of many nodes costs no allocation per node.
    const auto block = boost::make_shared<std::vector<CXmlDomNode>>(nodes.begin(), nodes.end());
    wrapped.reserve(block->size());
    // A single kept pointer keeps the whole block alive: holding 1 node of a 500-node list holds
    // all 500 wrappers. The block must not grow after this loop, since that would move the
    // elements the pointers aim at.
    for (CXmlDomNode& node : *block)
        wrapped.push_back(boost::shared_ptr<DomNode>(block, &node));
    return wrapped;
}

bool CXmlDomNode::hasAttribute(const std::wstring& name)
{
    std::string buffer;
    std::string_view value;
    // An attribute written as id="" counts as missing. This agrees with getAttribute, which
    // answers an empty string in both cases.
    return node_.attribute(toUtf8(name), buffer, value) && !value.empty();
}

std::wstring CXmlDomNode::getAttribute(const std::wstring& name)
{
    std::string buffer;
    std::string_view value;
    if (!node_.attribute(toUtf8(name), buffer, value))
        return std::wstring();
    return fromUtf8(value.data(), value.size());
}

void CXmlDomNode::setAttribute(const std::wstring&, const std::wstring&)
{
}

std::wstring CXmlDomNode::tagName()
{
    std::wstring name;
    appendTagName(name);
    return name;
}

std::wstring CXmlDomNode::namespaceURI()
{
    const std::string_view uri = node_.namespaceUriView();
    return fromUtf8(uri.data(), uri.size());
}

void CXmlDomNode::readName(std::wstring& tag, std::wstring& namespaceUri)
{
    // Cleared first because the append helpers only add to what is there. A caller can therefore
    // pass the same two strings for node after node.
    tag.clear();
    appendTagName(tag);
    namespaceUri.clear();
    const std::string_view uri = node_.namespaceUriView();
    appendUtf8AsWide(uri.data(), uri.size(), namespaceUri);
}

void CXmlDomNode::appendTagName(std::wstring& name) const
{
    // Converted straight from the document's own strings.
    const std::string_view prefix = node_.prefix();
    // The prefix "media" with the local name "title" gives "media:title"; without a prefix the
    // result is "title", with no colon.
    if (!prefix.empty()) {
        appendUtf8AsWide(prefix.data(), prefix.size(), name);
        name += L':';
    }
    const std::string_view local = node_.localName();
    appendUtf8AsWide(local.data(), local.size(), name);
}

std::wstring CXmlDomNode::text()
{
    // The view that comes back may lie in this buffer, so the buffer has to live until the text is
    // converted.
    std::string buffer;
    const std::string_view text = node_.text(buffer);
    return fromUtf8(text.data(), text.size());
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
    // Only elements are searched: a text or attribute node answers an empty list without asking
    // the parser.
    if (node_.kind() != shim::XmlNode::Element)
        return std::vector<boost::shared_ptr<DomNode>>();
    return wrapAll(node_.getElementsByTagName(toUtf8(name)));
}

} // namespace tesvara
