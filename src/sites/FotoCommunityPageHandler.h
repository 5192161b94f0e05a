#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The photo community's handler: a photo opens the page's feed at that
// photo. The registry does not install it.
class FotoCommunityPageHandler : public SitePageHandler {
public:
    FotoCommunityPageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// An "img" on the site's image servers, not inside a category link ("/cat/")
// and not on a page of an excluded channel. Tests ignore case.
bool isFotoCommunityPhotoElement(const PageElement& element);
// The digits of the source's first "/<digits>.<three word characters>";
// false, with `id` untouched, when there are none.
bool fotoCommunityItemIdFromElement(const PageElement& element, std::wstring& id);

} // namespace tesvara
