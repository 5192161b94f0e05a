#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The photos of one of the social site's pages; the feed never pages. Each
// item offers the photo's sizes from the image servers, the preferred first.
class BeboContentFeed : public RelativePagingContentFeed {
public:
    explicit BeboContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
