#pragma once

#include "sites/SitePageHandler.h"

namespace tesvara {

class PageElement;

// The image search engine's handler: its result pages, and pages of the
// engine's other hosts that show its result images, open a feed of the
// results in the engine's script-free layout.
class GoogleImagesPageHandler : public SitePageHandler {
public:
    GoogleImagesPageHandler();

    // Supported on the image-search host, or elsewhere when an image links
    // to a result ("/imgres?").
    void pageChanged(WebPage& page) override;
    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;
    // Only for result and search pages; the feed is on the page URL with
    // "gbv=1" forced.
    bool feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed) override;

    // An image of a result link, not the engine's frame image.
    static bool isResultImage(const PageElement& element);

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

} // namespace tesvara
