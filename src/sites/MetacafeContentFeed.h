#pragma once

#include "feeds/RelativePagingTwoPassContentFeed.h"

namespace tesvara {

// The videos of the video site's pages, page after page along the pager's
// "Previous" and "Next" list entries. An item's detail page is its link:
// asked for the item's stream, the feed loads that page and reads the stream
// address from its text.
class MetacafeContentFeed : public RelativePagingTwoPassContentFeed {
public:
    explicit MetacafeContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
    // For "hiResContentUrls" only: appends the page's "mediaURL" value, as
    // the page writes it, when it is an http or https address, and tells the
    // listeners the load is over either way.
    void secondPass(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageText,
                    const ItemPtr& item, const std::wstring& key) override;
};

} // namespace tesvara
