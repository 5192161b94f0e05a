#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The photos of the photo community's pages, page after page along the
// arrow images of its "Navigation_link" anchors. A photo's full size lies in
// the "/photos/" folder beside its thumbnail's "/thumbs/".
class FotoCommunityContentFeed : public RelativePagingContentFeed {
public:
    explicit FotoCommunityContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
