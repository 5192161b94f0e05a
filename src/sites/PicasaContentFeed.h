#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The photos of one of the web-album service's album pages, that page only.
// A photo's thumbnail and full size are the same image asked at two sizes.
class PicasaContentFeed : public RelativePagingContentFeed {
public:
    explicit PicasaContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
