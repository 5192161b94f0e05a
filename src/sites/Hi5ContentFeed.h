#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The photos of one of the social site's pages; the feed never pages. Each
// item offers the photo's sizes, the preferred first.
class Hi5ContentFeed : public RelativePagingContentFeed {
public:
    explicit Hi5ContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
