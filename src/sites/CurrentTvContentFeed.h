#pragma once

#include "feeds/RelativePagingTwoPassContentFeed.h"

namespace tesvara {

// The videos of the video site's pages, page after page along the anchors
// of class "previousPages" and "nextPages". An item's detail page is its
// link: asked for the item's stream, the feed loads that page and reads the
// video file's path from its text. The parser and the second pass write
// trace lines (SiteDiagnostics).
class CurrentTvContentFeed : public RelativePagingTwoPassContentFeed {
public:
    explicit CurrentTvContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
    // For "hiResContentUrls" only: appends the page's ".flv" path, resolved
    // against the detail page, when it is an http or https address, and
    // tells the listeners the load is over either way.
    void secondPass(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageText,
                    const ItemPtr& item, const std::wstring& key) override;
};

} // namespace tesvara
