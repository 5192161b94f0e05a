#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The photos of one of the photo-sharing site's pages, that page only:
// the well of a slideshow, or every photo of another page. All sizes of a
// photo come from one stem and fixed suffixes.
class KodakContentFeed : public RelativePagingContentFeed {
public:
    explicit KodakContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
