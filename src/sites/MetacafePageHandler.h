#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The video site's handler: a video thumbnail opens the page's feed at that
// video. The registry does not install it.
class MetacafePageHandler : public SitePageHandler {
public:
    MetacafePageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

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
