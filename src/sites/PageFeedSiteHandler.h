#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The handler of a site whose launchable elements all open the page's own
// feed, at the item whose id the element gives (no start item when it gives
// none). A subclass names the site's label, its element test and id, and
// makes the site's feed.
class PageFeedSiteHandler : public SitePageHandler {
public:
    using ElementTest = bool (*)(const PageElement& element);
    using ElementId = bool (*)(const PageElement& element, std::wstring& id);

    PageFeedSiteHandler(const wchar_t* siteLabel, ElementTest isLaunchable, ElementId idOf);

    // The label test on the element's page, then the site's element test.
    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

private:
    ElementTest isLaunchable_;
    ElementId idOf_;
};

} // namespace tesvara
