#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The artworks of the art community's thumbnail pages, page after page
// along their "Previous Page" and "Next Page" links. An artwork's full size
// lies on the full-size server under its id.
class DeviantArtContentFeed : public RelativePagingContentFeed {
public:
    explicit DeviantArtContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
