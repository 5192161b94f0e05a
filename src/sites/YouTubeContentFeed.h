#pragma once

#include "feeds/RelativePagingTwoPassContentFeed.h"

namespace tesvara {

// The videos of one of the video site's result, member, playlist or watch
// pages, page after page along the pager's links. An item's detail page is
// its watch page: asked for the item's stream, the feed loads that page and
// reads the stream address from its text.
class YouTubeContentFeed : public RelativePagingTwoPassContentFeed {
public:
    explicit YouTubeContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
    // For "hiResContentUrls" only: appends the stream address when the page
    // has one and tells the listeners the load is over either way.
    void secondPass(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageText,
                    const ItemPtr& item, const std::wstring& key) override;
};

// The video a watch page plays, as an item of the feed; empty when the page
// URL names no video ("v") or its query does not split into pairs.
boost::shared_ptr<ContentItem> youTubeWatchPageItem(const boost::weak_ptr<ContentFeed>& feed,
                                                    const boost::shared_ptr<DomDocument>& document,
                                                    const std::wstring& pageUrl);

} // namespace tesvara
