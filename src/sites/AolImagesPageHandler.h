#pragma once

#include "sites/SitePageHandler.h"

namespace tesvara {

class PageElement;

// The third image search engine's handler: its result and image detail pages
// are supported; a page's own feed is on the engine's canonical results URL
// for the page's query, and a result image opens a feed of its results page.
class AolImagesPageHandler : public SitePageHandler {
public:
    AolImagesPageHandler();

    // Supported on "/aol/image?" and "/imageDetails?" pages; the document is
    // not read.
    void pageChanged(WebPage& page) override;
    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;
    // The feed on searchFeedUrl of the page, filled from the page's document
    // read at the page's own URL; false without a "query".
    bool feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed) override;

    // A linked result image on one of the engine's result pages.
    static bool isResultImage(const PageElement& element);
    // The page URL with the path "/aol/image" and the query "q=", the page's
    // "query" as it stands, "&imgsz=" and the page's "imgsz" when there is
    // one, and "&gbv=1"; scheme, host and fragment kept. Empty when the
    // page's query does not split or has no "query".
    static std::wstring searchFeedUrl(const std::wstring& pageUrl);

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

} // namespace tesvara
