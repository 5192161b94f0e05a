#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The photos of one of the photo site's result, set or member pages (or of
// another site's page that embeds them), page after page along the pages'
// "Prev" and "Next" links. Each item offers the photo's size variants, the
// largest first.
class FlickrContentFeed : public RelativePagingContentFeed {
public:
    explicit FlickrContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
