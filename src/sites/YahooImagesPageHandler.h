#pragma once

#include "sites/SitePageHandler.h"

namespace tesvara {

class PageElement;

// The second image search engine's handler: its result pages are
// supported, and a result image opens a feed of the results in the engine's
// script-free layout. Every page of the site has a page feed.
class YahooImagesPageHandler : public SitePageHandler {
public:
    YahooImagesPageHandler();

    // Supported on the image-search host only; the document is not read.
    void pageChanged(WebPage& page) override;
    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

    // An image whose (unwrapped) link leads to a result view.
    static bool isResultImage(const PageElement& element);

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

} // namespace tesvara
