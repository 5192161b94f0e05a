/*
 * Follows the feeds that a page's links announce, from discovery to the closing of the page.
 * watchFeed starts a feed and records it with its page; onFeedUpdated uses that record to fill the
 * page's index and mark the page supported; pageClosed drops the records. Hovering and launching
 * both go through mapImage, which asks the index held in the page's context.
 */
#include "feeds/LinkedFeedPageHandler.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"

#include <boost/bind/bind.hpp>

namespace tesvara {

void LinkedFeedPageHandler::IndexContext::indexItem(const std::wstring& feedKey, const std::wstring& itemKey,
                                                    const std::wstring& value, const ItemIndex::FeedPtr& feed,
                                                    const ItemIndex::ItemPtr& item)
{
    itemIndex.indexItem(feedKey, itemKey, value, feed, item);
}

bool LinkedFeedPageHandler::IndexContext::findFeedAndItem(const std::wstring& feedKey, const std::wstring& itemKey,
                                                          const std::wstring& value, ItemIndex::FeedPtr& feed,
                                                          ItemIndex::ItemPtr& item)
{
    return itemIndex.find(feedKey, itemKey, value, feed, item);
}

bool LinkedFeedPageHandler::IndexContext::findItemForElement(WebPage& page, const PageElement& element,
                                                             ItemIndex::FeedPtr& feed, ItemIndex::ItemPtr& item)
{
    using namespace boost::placeholders;
    // Binding the virtual findFeedAndItem makes each lookup reach a derived context's override
    // when there is one. The bound pointer is to this context, so the functor must not outlive it.
    return ItemIndex::findItemForElement(element.element(), page.url(), readsMarkup_,
                                         boost::bind(&IndexContext::findFeedAndItem, this, _1, _2, _3, _4, _5),
                                         feed, item);
}

std::vector<boost::shared_ptr<DomNode>> LinkedFeedPageHandler::pageElements(WebPage& page, const wchar_t* tag)
{
    if (!page.document())
        return std::vector<boost::shared_ptr<DomNode>>();
    return page.document()->getElementsByTagName(tag);
}

boost::shared_ptr<ContentFeed> LinkedFeedPageHandler::loadedFeedOfLink(WebPage& page,
                                                                       const boost::shared_ptr<DomNode>& link)
{
    // The href is resolved against the page's URL, as when the feed was made, so that findFeed is
    // asked for the same URL.
    const boost::shared_ptr<ContentFeed> feed = page.findFeed(resolveUrl(page.url(), link->getAttribute(L"href")));
    return feed && !feed->items().empty() ? feed : boost::shared_ptr<ContentFeed>();
}

void LinkedFeedPageHandler::watchFeed(WebPage& page, const boost::shared_ptr<ContentFeed>& feed,
                                      const std::wstring& linkId)
{
    feed->ensureRange(IndexRange(0, 1));
    feed->updated.connect(this, &LinkedFeedPageHandler::onFeedUpdated);
    // onFeedUpdated ignores a feed without an entry here. The page is held by a plain pointer, so
    // pageClosed must run before the page is destroyed. The map shares ownership of the feed until
    // then.
    feedLinks_[feed] = std::make_pair(linkId, &page);
    page.addFeed(feed);
}

std::wstring LinkedFeedPageHandler::feedKey(const std::wstring& linkId, const ContentFeed&) const
{
    // The feed argument is unused here; it is there for overrides that take the key from the feed
    // itself.
    return linkId;
}

void LinkedFeedPageHandler::onFeedUpdated(const boost::shared_ptr<ContentFeed>& feed)
{
    // The argument may be a reference to the entry's own key: hold the feed
    // for the length of this call.
    const boost::shared_ptr<ContentFeed> keep = feed;
    const auto entry = feedLinks_.find(keep);
    if (entry == feedLinks_.end())
        return;
    WebPage& page = *entry->second.second;
    // Indexing comes before setSupported, so the items can already be found when the page becomes
    // supported. Without a context the indexing is left out, but the page is still marked.
    if (IndexContext* context = indexContext(page))
        context->itemIndex.indexFeed(feedKey(entry->second.first, *keep), keep);
    if (!keep->items().empty())
        page.setSupported(true, false);
    // Only the signal is let go: the entry stays in feedLinks_ until pageClosed. Items that the
    // feed gains after this update are therefore not indexed here.
    keep->updated.disconnect(this);
}

void LinkedFeedPageHandler::pageClosed(WebPage& page)
{
    // The loop steps forward itself only when it keeps an entry, because erase invalidates the
    // iterator and returns the next one. The disconnect comes before the erase, which may drop the
    // last reference to the feed.
    for (auto entry = feedLinks_.begin(); entry != feedLinks_.end();) {
        if (entry->second.second == &page) {
            entry->first->updated.disconnect(this);
            entry = feedLinks_.erase(entry);
        } else {
            ++entry;
        }
    }
}

LinkedFeedPageHandler::IndexContext* LinkedFeedPageHandler::indexContext(WebPage& page) const
{
    return dynamic_cast<IndexContext*>(contextFor(page));
}

bool LinkedFeedPageHandler::mapImage(WebPage& page, const PageElement& element, ItemIndex::FeedPtr& feed,
                                     ItemIndex::ItemPtr& item)
{
    IndexContext* context = indexContext(page);
    // The tests run from left to right, so a missing context is caught before it is used, and
    // elements other than images never reach the index.
    return context && equalsIgnoreCase(element.tagName(), L"img") &&
           context->findItemForElement(page, element, feed, item);
}

bool LinkedFeedPageHandler::canHandleElement(WebPage& page, const PageElement& element)
{
    // What the element maps to is made again when the launch button is
    // clicked.
    ItemIndex::FeedPtr feed;
    ItemIndex::ItemPtr item;
    // The feed and item found are dropped on return; only whether the mapping exists matters here.
    return mapImage(page, element, feed, item);
}

bool LinkedFeedPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                 boost::shared_ptr<ContentFeed>& feed,
                                                 boost::shared_ptr<ContentItem>& startItem)
{
    // The same mapping as in canHandleElement, run afresh, so it reflects the index at the time of
    // this call.
    return mapImage(page, element, feed, startItem);
}

} // namespace tesvara
