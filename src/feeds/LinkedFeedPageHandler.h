#pragma once

#include "core/utils/sigslot.h"
#include "feeds/ItemIndex.h"
#include "feeds/WebPageHandler.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tesvara {

class DomNode;

// The common part of the handlers whose pages announce feeds in "link"
// elements (the syndication and quick-view handlers): each discovered feed
// starts loading, its first update indexes its items in the page's item
// index and marks the page supported when it has items, and a hovered image
// maps to a feed and item through that index. Program's thread only.
class LinkedFeedPageHandler : public WebPageHandler, public sigslot::has_slots<> {
public:
    // A discovered feed not yet let go: the announcing link's id and the
    // page.
    typedef std::map<boost::shared_ptr<ContentFeed>, std::pair<std::wstring, WebPage*>> FeedLinks;

    // The handler's state about one page: its item index.
    class IndexContext : public WebPageHandler::Context {
    public:
        // With `readsMarkup`, in-page markup spans decide first.
        explicit IndexContext(bool readsMarkup) : readsMarkup_(readsMarkup) {}

        void indexItem(const std::wstring& feedKey, const std::wstring& itemKey, const std::wstring& value,
                       const ItemIndex::FeedPtr& feed, const ItemIndex::ItemPtr& item);
        // The index entry; false when there is none.
        virtual bool findFeedAndItem(const std::wstring& feedKey, const std::wstring& itemKey,
                                     const std::wstring& value, ItemIndex::FeedPtr& feed, ItemIndex::ItemPtr& item);
        // Markup span (when read), then link, then image source.
        bool findItemForElement(WebPage& page, const PageElement& element, ItemIndex::FeedPtr& feed,
                                ItemIndex::ItemPtr& item);

        ItemIndex itemIndex;

    private:
        const bool readsMarkup_;
    };

    // Forgets the page's feeds, updated or not.
    void pageClosed(WebPage& page) override;
    // True for an image the page's item index maps.
    bool canHandleElement(WebPage& page, const PageElement& element) override;
    // The mapped feed and item (the item may be empty).
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

    // A discovered feed's first update; later ones are not heard.
    void onFeedUpdated(const boost::shared_ptr<ContentFeed>& feed);

    const FeedLinks& feedLinks() const { return feedLinks_; }

protected:
    // Asks the feed for its first item, listens for its first update and
    // adds it to the page.
    void watchFeed(WebPage& page, const boost::shared_ptr<ContentFeed>& feed, const std::wstring& linkId);
    // The feed key of a discovered feed's items; the link id by default.
    virtual std::wstring feedKey(const std::wstring& linkId, const ContentFeed& feed) const;
    // The page's context of this handler; null when it has none.
    IndexContext* indexContext(WebPage& page) const;

    // The page's elements of a tag name; none without a document.
    static std::vector<boost::shared_ptr<DomNode>> pageElements(WebPage& page, const wchar_t* tag);
    // The page's feed of the link's resolved href when it holds items.
    static boost::shared_ptr<ContentFeed> loadedFeedOfLink(WebPage& page, const boost::shared_ptr<DomNode>& link);

private:
    bool mapImage(WebPage& page, const PageElement& element, ItemIndex::FeedPtr& feed, ItemIndex::ItemPtr& item);

    FeedLinks feedLinks_;
};

} // namespace tesvara
