/*
 * Builds a tree of nodes in memory and answers DomNode and DomDocument queries from it.
 * FakeDocument::make() creates the root, and a test grows the tree from there with add() and
 * addText(). A node owns its children through shared pointers and refers to its parent weakly, so
 * no cycle keeps a tree alive. Searches over all depths go through collect(), and a screen
 * rectangle is whatever the test has set.
 */
#pragma once

// A small in-memory document for tests of code that reads DomDocument and
// DomNode, built element by element:
//
//   auto doc = FakeDocument::make();
//   auto a = doc->root()->add(L"a", {{L"href", L"x.html"}});
//   auto img = a->add(L"img", {{L"src", L"p.jpg"}});

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/TextUtils.h"
#include "render/Geometry.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>

#include <map>
#include <string>
#include <vector>

namespace tesvara::test {

class FakeNode : public DomNode, public boost::enable_shared_from_this<FakeNode> {
public:
    typedef std::map<std::wstring, std::wstring> Attributes;

    FakeNode(const std::wstring& tag, const Attributes& attributes, const std::wstring& text = L"")
        : tag_(tag), attributes_(attributes), text_(text)
    {
    }

    // Appends a child element and returns it.
    boost::shared_ptr<FakeNode> add(const std::wstring& tag, const Attributes& attributes = {},
                                    const std::wstring& text = L"")
    {
        auto child = boost::make_shared<FakeNode>(tag, attributes, text);
        // shared_from_this() needs a node that a shared pointer already owns, so add() works on
        // nodes from make() or add(), not on one placed on the stack.
        child->parent_ = shared_from_this();
        children_.push_back(child);
        return child;
    }
    // Appends a text node (empty tag name).
    void addText(const std::wstring& text) { add(L"", {}, text); }

    // An attribute with an empty value counts as absent: after setAttribute(L"alt", L"") this
    // still returns false.
    bool hasAttribute(const std::wstring& name) override { return !getAttribute(name).empty(); }
    std::wstring getAttribute(const std::wstring& name) override
    {
        const auto found = attributes_.find(name);
        return found == attributes_.end() ? std::wstring() : found->second;
    }
    void setAttribute(const std::wstring& name, const std::wstring& value) override
    {
        attributes_[name] = value;
    }
    std::wstring tagName() override { return tag_; }
    std::wstring namespaceURI() override { return std::wstring(); }
    std::wstring text() override
    {
        // The node's own text comes first, then that of its children in order: a node made with
        // "a" and given text nodes "b" and "c" yields "abc".
        std::wstring all = text_;
        for (const auto& child : children_)
            all += child->text();
        return all;
    }
    Rect screenRect() override { return screenRect_; }
    void setScreenRect(const Rect& rect) { screenRect_ = rect; }
    // Null for the root, and for a node kept after its parent was destroyed.
    boost::shared_ptr<DomNode> parent() override { return parent_.lock(); }
    std::vector<boost::shared_ptr<DomNode>> children() override
    {
        return std::vector<boost::shared_ptr<DomNode>>(children_.begin(), children_.end());
    }
    // Looks at direct children only and compares names exactly, so L"IMG" does not find an img;
    // getElementsByTagName() ignores case and searches all depths.
    boost::shared_ptr<DomNode> firstChildByTag(const std::wstring& name) override
    {
        for (const auto& child : children_)
            if (child->tag_ == name)
                return child;
        return boost::shared_ptr<DomNode>();
    }
    std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) override
    {
        std::vector<boost::shared_ptr<DomNode>> found;
        collect(name, found);
        return found;
    }

    void collect(const std::wstring& name, std::vector<boost::shared_ptr<DomNode>>& found)
    {
        for (const auto& child : children_) {
            // Text nodes have an empty tag and are left out of the result. A match is stored
            // before its descendants are visited, which gives document order.
            if (!child->tag_.empty() && equalsIgnoreCase(child->tag_, name))
                found.push_back(child);
            child->collect(name, found);
        }
    }

private:
    std::wstring tag_;
    Attributes attributes_;
    std::wstring text_;
    Rect screenRect_;
    boost::weak_ptr<FakeNode> parent_;
    std::vector<boost::shared_ptr<FakeNode>> children_;
};

class FakeDocument : public DomDocument {
public:
    static boost::shared_ptr<FakeDocument> make(const std::wstring& rootTag = L"html")
    {
        auto doc = boost::make_shared<FakeDocument>();
        doc->root_ = boost::make_shared<FakeNode>(rootTag, FakeNode::Attributes());
        return doc;
    }

    const boost::shared_ptr<FakeNode>& root() const { return root_; }

    boost::shared_ptr<DomNode> documentElement() override { return root_; }
    boost::shared_ptr<DomNode> getElementById(const std::wstring&) override
    {
        return boost::shared_ptr<DomNode>();
    }
    std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) override
    {
        std::vector<boost::shared_ptr<DomNode>> found;
        // collect() starts below the node it is called on, so the root is tested separately and
        // goes first.
        if (equalsIgnoreCase(root_->tagName(), name))
            found.push_back(root_);
        root_->collect(name, found);
        return found;
    }
    std::wstring markup() override { return std::wstring(); }

private:
    boost::shared_ptr<FakeNode> root_;
};

} // namespace tesvara::test
