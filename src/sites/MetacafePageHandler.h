#pragma once

#include "sites/PageFeedSiteHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The video site's handler: a video thumbnail opens the page's feed at that
// video. The registry does not install it.
class MetacafePageHandler : public PageFeedSiteHandler {
public:
    MetacafePageHandler();

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// An "img" on the site's static-content servers inside an anchor whose class
// holds "ItemThumb"; tests ignore case.
bool isMetacafeThumbnailElement(const PageElement& element);
// The number of the source's first "/thumb/<digits>/" folder; false, with
// `id` untouched, when there is none.
bool metacafeItemIdFromElement(const PageElement& element, std::wstring& id);

} // namespace tesvara
