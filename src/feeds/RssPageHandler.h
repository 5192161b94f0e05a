#pragma once

#include "feeds/LinkedFeedPageHandler.h"

#include <map>
#include <string>

namespace tesvara {

// The handler of pages that announce syndication feeds in their "link"
// elements. A new document's feeds start loading as RssContentFeeds; the
// page is supported once one of them delivers items, whose images then map
// to them through the page's item index; links of class "mbf-only" name the
// feed of the page's in-page item markup. Program's thread only.
class RssPageHandler : public LinkedFeedPageHandler {
public:
    // The item index with the in-page markup: spans decide first, and a
    // span may name a markup link instead of an indexed feed.
    class RssContext : public IndexContext {
    public:
        RssContext() : IndexContext(true) {}

        // An index entry; else, when the feed key is the id of a markup
        // link, a new feed of that link's URL that will select the item once
        // loaded (no item yet); else false.
        bool findFeedAndItem(const std::wstring& feedKey, const std::wstring& itemKey, const std::wstring& value,
                             ItemIndex::FeedPtr& feed, ItemIndex::ItemPtr& item) override;

        // Markup link ids to their resolved URLs.
        std::map<std::wstring, std::wstring> feedUrlById;
        // The first markup link's URL; empty when the page has none.
        std::wstring markupFeedUrl;
    };

    RssPageHandler();
    ~RssPageHandler() override;

    // True when the "type" names a syndication feed.
    static bool announcesFeed(const std::wstring& type);

    void pageChanged(WebPage& page) override;
    bool feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed) override;

    RssContext* context(WebPage& page) const;

protected:
    // The link id, else the feed's alternate link.
    std::wstring feedKey(const std::wstring& linkId, const ContentFeed& feed) const override;
};

} // namespace tesvara
