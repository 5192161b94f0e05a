/*
 * Builds a tree of shared nodes from parsed HTML and answers DOM lookups on it. The parser's tree
 * is walked once and its strings copied, so lookups and attribute changes touch only the copy.
 * Parents own their children and children point back weakly, which keeps the tree free of
 * reference cycles.
 */
#include "support/LivePage.h"

#include "core/utils/TextUtils.h"
#include "platform/shim/html/HtmlDocument.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cwctype>

namespace tesvara::test {

namespace {

std::wstring upperCase(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
    return text;
}

// Copies the subtree depth first. Each element's innerText is taken here, so a child added later
// does not change its ancestors' text.
boost::shared_ptr<LivePageNode> convert(const shim::HtmlNode& node)
{
    LivePageNode::Attributes attributes;
    for (const auto& attribute : node.attributes())
        attributes.emplace_back(fromUtf8(attribute.first), fromUtf8(attribute.second));
    auto converted = boost::make_shared<LivePageNode>(upperCase(fromUtf8(node.tagName())), attributes,
                                                      fromUtf8(node.innerText()));
    for (const shim::HtmlNode& child : node.childNodes()) {
        if (child.isElement())
            converted->addChild(convert(child));
    }
    return converted;
}

} // namespace

void LivePageNode::addChild(const boost::shared_ptr<LivePageNode>& child)
{
    // shared_from_this needs this node to be held by a shared_ptr already, as make_shared in
    // convert ensures; otherwise it throws.
    child->parent_ = shared_from_this();
    children_.push_back(child);
}

// A missing attribute and one with an empty value both give an empty string, so hasAttribute
// reports false for either.
std::wstring LivePageNode::getAttribute(const std::wstring& name)
{
    for (const auto& attribute : attributes_) {
        if (equalsIgnoreCase(attribute.first, name))
            return attribute.second;
    }
    return std::wstring();
}

void LivePageNode::setAttribute(const std::wstring& name, const std::wstring& value)
{
    for (auto& attribute : attributes_) {
        if (equalsIgnoreCase(attribute.first, name)) {
            // The stored name keeps its spelling: setting HREF over href changes only the value.
            attribute.second = value;
            return;
        }
    }
    attributes_.emplace_back(name, value);
}

std::vector<boost::shared_ptr<DomNode>> LivePageNode::children()
{
    return std::vector<boost::shared_ptr<DomNode>>(children_.begin(), children_.end());
}

boost::shared_ptr<DomNode> LivePageNode::firstChildByTag(const std::wstring& name)
{
    for (const auto& child : children_) {
        if (child->tag_ == name)
            return child;
    }
    return boost::shared_ptr<DomNode>();
}

std::vector<boost::shared_ptr<DomNode>> LivePageNode::getElementsByTagName(const std::wstring& name)
{
    std::vector<boost::shared_ptr<DomNode>> found;
    collect(name, found);
    return found;
}

void LivePageNode::collect(const std::wstring& name, std::vector<boost::shared_ptr<DomNode>>& found)
{
    for (const auto& child : children_) {
        // Adding the child before descending gives document order: a DIV holding an A, then a P,
        // yields DIV, A, P for "*".
        if (name == L"*" || equalsIgnoreCase(child->tag_, name))
            found.push_back(child);
        child->collect(name, found);
    }
}

boost::shared_ptr<LivePageDocument> LivePageDocument::fromHtml(const std::string& html)
{
    auto document = boost::make_shared<LivePageDocument>();
    const boost::shared_ptr<shim::HtmlDocument> parsed = shim::HtmlDocument::parse(html);
    if (parsed && !parsed->documentElement().isNull())
        document->root_ = convert(parsed->documentElement());
    return document;
}

boost::shared_ptr<DomNode> LivePageDocument::getElementById(const std::wstring& id)
{
    if (!root_)
        return boost::shared_ptr<DomNode>();
    std::vector<boost::shared_ptr<DomNode>> all;
    root_->collect(L"*", all);
    // In document order, so the first of several elements sharing an id wins.
    for (const auto& element : all) {
        if (element->getAttribute(L"id") == id)
            return element;
    }
    return boost::shared_ptr<DomNode>();
}

std::vector<boost::shared_ptr<DomNode>> LivePageDocument::getElementsByTagName(const std::wstring& name)
{
    std::vector<boost::shared_ptr<DomNode>> found;
    if (!root_)
        return found;
    // collect leaves out the node it starts from, so the root is tested here, ahead of its
    // descendants.
    if (equalsIgnoreCase(root_->tagName(), name))
        found.push_back(root_);
    root_->collect(name, found);
    return found;
}

} // namespace tesvara::test
