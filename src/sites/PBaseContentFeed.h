#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The photos of the photo-gallery site's pages, page after page along their
// "next" and "previous" links. A photo's sizes are found by exchanging the
// size folder and size level in its thumbnail's path.
class PBaseContentFeed : public RelativePagingContentFeed {
public:
    explicit PBaseContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
