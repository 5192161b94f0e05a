#pragma once

#include "sites/SitePageHandler.h"

namespace tesvara {

class PageElement;

// The picture search engine's handler: its picture results and image frame
// pages are supported, and a result image opens a feed of the results page
// it belongs to, in the engine's script-free layout. Every page of the site
// has a page feed on its own URL.
class AskImagesPageHandler : public SitePageHandler {
public:
    AskImagesPageHandler();

    // Supported on "/pictures?" and "/fr?" pages; the document is not read.
    void pageChanged(WebPage& page) override;
    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

    // An image linking to an image frame page, or any linked image on one.
    static bool isResultImage(const PageElement& element);

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

} // namespace tesvara
