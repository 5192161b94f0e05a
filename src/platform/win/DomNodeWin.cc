#include "platform/win/DomNodeWin.h"

#include "core/utils/TextUtils.h"
#include "render/Geometry.h"

#include <boost/make_shared.hpp>

namespace tesvara {

DomNodeWin::DomNodeWin(const shim::HtmlNode& node) : node_(node) {}

boost::shared_ptr<DomNode> DomNodeWin::wrap(const shim::HtmlNode& node)
{
    if (node.isNull())
        return boost::shared_ptr<DomNode>();
    return boost::shared_ptr<DomNode>(new DomNodeWin(node));
}

size_t DomNodeWin::walkBytesPerNode()
{
    // The block's own record and the list's, shared by all the children,
    // are a few words more for each parent on the way down.
    return sizeof(DomNodeWin) + sizeof(boost::shared_ptr<DomNode>) + 16;
}

std::vector<boost::shared_ptr<DomNode>> DomNodeWin::wrapAll(const std::vector<shim::HtmlNode>& nodes)
{
    std::vector<boost::shared_ptr<DomNode>> wrapped;
    wrapped.reserve(nodes.size());
    for (const shim::HtmlNode& node : nodes)
        wrapped.push_back(wrap(node));
    return wrapped;
}

bool DomNodeWin::hasAttribute(const std::wstring& name)
{
    std::string value;
    return node_.getAttribute(toUtf8(name), value);
}

std::wstring DomNodeWin::getAttribute(const std::wstring& name)
{
    if (!node_.isElement())
        return std::wstring();
    std::string found;
    if (!node_.getAttribute(toUtf8(name), found)) {
        // The class is also read under any other case of its name.
        if (equalsIgnoreCase(name, L"class"))
            return fromUtf8(node_.className());
        return std::wstring();
    }
    std::wstring value = fromUtf8(found);
    if (equalsIgnoreCase(name, L"href") || name == L"src") {
        if (startsWith(value, L"about:blank"))
            value.erase(0, 11);
        else if (startsWith(value, L"about:"))
            value.erase(0, 6);
    }
    return value;
}

void DomNodeWin::setAttribute(const std::wstring& name, const std::wstring& value)
{
    node_.setAttribute(toUtf8(name), toUtf8(value));
}

std::wstring DomNodeWin::tagName()
{
    std::wstring tag = fromUtf8(node_.tagName());
    lowerCaseWideInPlace(tag);
    return tag;
}

std::wstring DomNodeWin::namespaceURI()
{
    return std::wstring();
}

std::wstring DomNodeWin::text()
{
    return fromUtf8(node_.innerText());
}

Rect DomNodeWin::screenRect()
{
    return Rect();
}

boost::shared_ptr<DomNode> DomNodeWin::parent()
{
    return wrap(node_.parent());
}

std::vector<boost::shared_ptr<DomNode>> DomNodeWin::children()
{
    std::vector<boost::shared_ptr<DomNode>> wrapped;
    const size_t count = node_.childCount();
    if (count == 0)
        return wrapped;
    // One block for all the wrappers, rather than two blocks of the heap for
    // each: a node of millions of children is walked in a few words each.
    const auto siblings = boost::make_shared<std::vector<DomNodeWin>>();
    siblings->reserve(count);
    for (size_t k = 0; k < count; ++k)
        siblings->emplace_back(node_.child(k));
    wrapped.reserve(count);
    for (DomNodeWin& child : *siblings)
        wrapped.emplace_back(siblings, &child);
    return wrapped;
}

boost::shared_ptr<DomNode> DomNodeWin::firstChildByTag(const std::wstring& name)
{
    for (const boost::shared_ptr<DomNode>& child : children())
        if (child->tagName() == name)
            return child;
    return boost::shared_ptr<DomNode>();
}

std::vector<boost::shared_ptr<DomNode>> DomNodeWin::getElementsByTagName(const std::wstring& name)
{
    std::vector<boost::shared_ptr<DomNode>> found;
    for (const boost::shared_ptr<DomNode>& child : children())
        if (child->tagName() == name)
            found.push_back(child);
    return found;
}

} // namespace tesvara
