#pragma once

// A page as the browser's live DOM shows it, made from HTML for tests of code
// that reads browser pages: tag names in upper case, only elements among a
// node's children, tag lookups below a node ignoring case and reaching every
// descendant, firstChildByTag comparing exactly, attribute names compared
// ignoring case, and an element's text as the page shows it.
//
//   auto page = test::LivePageDocument::fromHtml("<a href=x><img src=y></a>");
//   page->getElementsByTagName(L"img")[0]->tagName();   // L"IMG"

#include "feeds/DomDocument.h"
#include "feeds/DomNode.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace tesvara::test {

class LivePageNode : public DomNode, public boost::enable_shared_from_this<LivePageNode> {
public:
    typedef std::vector<std::pair<std::wstring, std::wstring>> Attributes;

    LivePageNode(const std::wstring& tag, const Attributes& attributes, const std::wstring& text)
        : tag_(tag), attributes_(attributes), text_(text)
    {
    }

    void addChild(const boost::shared_ptr<LivePageNode>& child);

    bool hasAttribute(const std::wstring& name) override { return !getAttribute(name).empty(); }
    std::wstring getAttribute(const std::wstring& name) override;
    void setAttribute(const std::wstring& name, const std::wstring& value) override;
    std::wstring tagName() override { return tag_; }
    std::wstring namespaceURI() override { return std::wstring(); }
    std::wstring text() override { return text_; }
    Rect screenRect() override { return Rect(); }
    boost::shared_ptr<DomNode> parent() override { return parent_.lock(); }
    std::vector<boost::shared_ptr<DomNode>> children() override;
    boost::shared_ptr<DomNode> firstChildByTag(const std::wstring& name) override;
    std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) override;

    // Appends the descendants of that tag name ("*" for all) in document
    // order.
    void collect(const std::wstring& name, std::vector<boost::shared_ptr<DomNode>>& found);

private:
    std::wstring tag_;
    Attributes attributes_;
    std::wstring text_;
    boost::weak_ptr<LivePageNode> parent_;
    std::vector<boost::shared_ptr<LivePageNode>> children_;
};

class LivePageDocument : public DomDocument {
public:
    // The page of the UTF-8 HTML; a document without root for text that does
    // not parse.
    static boost::shared_ptr<LivePageDocument> fromHtml(const std::string& html);

    boost::shared_ptr<DomNode> documentElement() override { return root_; }
    boost::shared_ptr<DomNode> getElementById(const std::wstring& id) override;
    std::vector<boost::shared_ptr<DomNode>> getElementsByTagName(const std::wstring& name) override;
    std::wstring markup() override { return std::wstring(); }

private:
    boost::shared_ptr<LivePageNode> root_;
};

} // namespace tesvara::test
