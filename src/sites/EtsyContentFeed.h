#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The listing pictures of the shop site's pages, page after page along the
// links around its arrow images. A picture's full size is its thumbnail's
// address with the size "155x125" written "430xN".
class EtsyContentFeed : public RelativePagingContentFeed {
public:
    explicit EtsyContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
