#pragma once

#include "sites/SitePageHandler.h"

namespace tesvara {

class PageElement;

// The fourth image search engine's handler: its image result pages are
// supported, and a result thumbnail opens the page's own feed at the
// thumbnail's item.
class LiveSearchImagesPageHandler : public SitePageHandler {
public:
    LiveSearchImagesPageHandler();

    // Supported on "/images/results.aspx?" pages; the document is not read.
    void pageChanged(WebPage& page) override;
    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

    // An element of any tag whose src is one of the engine's thumbnails.
    static bool isResultImage(const PageElement& element);
    // The end of the src from the last "/thumbnail?aspx" on (the dot matches
    // any character); false when there is none.
    static bool thumbnailKey(const PageElement& element, std::wstring& key);

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

} // namespace tesvara
