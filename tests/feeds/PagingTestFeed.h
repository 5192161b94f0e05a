/*
 * Lets the paging tests run a real feed on hand-built pages. makePage builds a document, a test
 * hands it to the feed directly or through a fake loader, and parsePage turns its children into
 * the links and items that the base class places in its window. Loaders are created against a
 * FakeLoaders object held by reference, where a test finds the newest one and decides how it ends,
 * so that object must outlive the feed.
 */
#pragma once

// A two-pass paging feed over FakeDocument pages, for the paging tests:
//   <page> <item id=.. hiResMeta=..> <link rel="prev|next" href=..> </page>
// Any other root does not parse. Loaders are FakeDomLoaders.

#include "feeds/ContentItem.h"
#include "feeds/RelativePagingTwoPassContentFeed.h"
#include "support/FakeDom.h"
#include "support/FakeDomLoader.h"

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace tesvara::test {

class PagingTestFeed : public RelativePagingTwoPassContentFeed {
public:
    PagingTestFeed(FakeLoaders& loaders, const std::wstring& url)
        : RelativePagingTwoPassContentFeed(ContentSourceRss, url), loaders_(loaders)
    {
    }

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring&,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override
    {
        const boost::shared_ptr<DomNode> root = document->documentElement();
        // Returning false here is how a test gets a page that arrived but does not parse, for
        // example one whose root is "html".
        if (!root || root->tagName() != L"page")
            return false;
        for (const boost::shared_ptr<DomNode>& child : root->children()) {
            if (child->tagName() == L"item") {
                // The item gets a weak reference to the feed, because a strong one would form a
                // cycle with the feed's own item list.
                auto item = boost::make_shared<ContentItem>(weak_from_this());
                item->setString(L"id", child->getAttribute(L"id"));
                if (child->hasAttribute(L"hiResMeta"))
                    item->setString(L"hiResMeta", child->getAttribute(L"hiResMeta"));
                items.push_back(item);
            } else if (child->tagName() == L"link") {
                (child->getAttribute(L"rel") == L"prev" ? previousUrl : nextUrl) = child->getAttribute(L"href");
            }
        }
        return true;
    }

    void selectStartItem() override { ++startItemCalls; }

    void secondPass(const boost::shared_ptr<DomDocument>&, const std::wstring& pageText, const ItemPtr& item,
                    const std::wstring& key) override
    {
        // Stores the raw page text under the key before emitting, so a listener finds the value
        // already set.
        item->setStringList(key, {pageText});
        itemPropertyLoaded.emit(shared_from_this(), item, key);
    }

    int startItemCalls = 0;

protected:
    DomLoader* createLoader(const std::wstring& url, bool parseAsHtml, const DomLoader::Callback& callback) override
    {
        return new FakeDomLoader(loaders_, url, parseAsHtml, callback, shared_from_this());
    }

private:
    FakeLoaders& loaders_;
};

// A page of `count` items with ids "<name>.0", "<name>.1", ...
inline boost::shared_ptr<FakeDocument> makePage(const std::wstring& name, int count,
                                                const std::wstring& previous = L"",
                                                const std::wstring& next = L"")
{
    auto doc = FakeDocument::make(L"page");
    // The id has a dot and the detail address has none: name "p1" and index 0 give "p1.0" and
    // "detail/p10".
    for (int i = 0; i < count; ++i)
        doc->root()->add(L"item", {{L"id", name + L"." + std::to_wstring(i)},
                                   {L"hiResMeta", L"http://site.test/detail/" + name + std::to_wstring(i)}});
    // An empty address adds no link element, so parsePage leaves that URL untouched and the page
    // has no neighbour on that side.
    if (!previous.empty())
        doc->root()->add(L"link", {{L"rel", L"prev"}, {L"href", previous}});
    if (!next.empty())
        doc->root()->add(L"link", {{L"rel", L"next"}, {L"href", next}});
    return doc;
}

} // namespace tesvara::test
