#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

class PageElement;

// The images of the fourth image search engine's result page, keyed by their
// thumbnails. The engine's pages are not followed: the feed is one page.
class LiveSearchImagesContentFeed : public RelativePagingContentFeed {
public:
    explicit LiveSearchImagesContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;

    // The full-size image the thumbnail's link carries in "furl", "imgurl" or
    // "iu" (the first of them, in that order, that follows an "&" and starts
    // with "http"), percent-decoded; empty when none does.
    static std::wstring fullSizeUrlOf(const PageElement& element);
};

} // namespace tesvara
