#pragma once

#include "feeds/ContentSource.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class ContentFeed;

// One entry of the viewer's feed history: enough to rebuild a feed after the
// feed itself has gone. A value type, copied freely.
struct ContentFeedState {
    // The feed's kind and URL; no item, no search.
    explicit ContentFeedState(const ContentFeed& feed);
    ContentFeedState(int contentSource, const std::wstring& feed, const std::wstring& itemId,
                     const std::wstring& searchText, int searchProviderIndex);

    // A new feed of the entry's kind on `feed`; empty for a kind that cannot
    // be rebuilt. Apart from kinds kept alive elsewhere, the feed is new and
    // holds nothing until it is asked for a range.
    boost::shared_ptr<ContentFeed> createFeed() const;
    // The same for the site adapters' kinds; the site adapters define it
    // (sites/SiteRegistry.cc), as feeds know no site.
    static boost::shared_ptr<ContentFeed> createSiteFeed(int contentSource, const std::wstring& feed);
    // The live or new attachment feed of the thread whose id `feed` holds;
    // the messaging side defines it (core/msg/message/AttachmentFeedRegistry.cc).
    static boost::shared_ptr<ContentFeed> createAttachmentFeed(const std::wstring& feed);

    // Another kind or another URL (compared exactly).
    bool differs(const ContentFeedState& other) const;

    int contentSource;
    // The URL to rebuild from; the viewer replaces it with the page URL of
    // the selected item, so that a paging feed reopens on that page.
    std::wstring feed;
    std::wstring itemId;
    std::wstring searchText;
    // -1: no search provider.
    int searchProviderIndex;
};

} // namespace tesvara
