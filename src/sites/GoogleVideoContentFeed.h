#pragma once

#include "feeds/RelativePagingTwoPassContentFeed.h"

namespace tesvara {

// The videos of the video search's result pages, page after page along the
// links beside the pager's current page. An item's detail page is its link:
// asked for the item's stream, the feed loads that page and makes the stream
// address from the token in its text. The parser and the second pass write
// trace lines (SiteDiagnostics).
class GoogleVideoContentFeed : public RelativePagingTwoPassContentFeed {
public:
    explicit GoogleVideoContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
    // For "hiResContentUrls" only: appends the stream address when the page
    // has a token and tells the listeners the load is over either way.
    void secondPass(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageText,
                    const ItemPtr& item, const std::wstring& key) override;
};

} // namespace tesvara
