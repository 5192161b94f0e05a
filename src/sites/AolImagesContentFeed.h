#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The images of the third image search engine's result pages, one item per
// linked result image, page after page along the links around the
// "prevRes" and "nextRes" spans. Its URL is used as given.
class AolImagesContentFeed : public RelativePagingContentFeed {
public:
    explicit AolImagesContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;

    // The full-size image ("img"), its thumbnail ("thumburl") and the page
    // showing it ("host"), each percent-decoded; false when the query does
    // not split into pairs or lacks any of them.
    static bool parseResultLink(const std::wstring& link, std::wstring& imageUrl, std::wstring& thumbnailUrl,
                                std::wstring& sourcePageUrl);
};

} // namespace tesvara
