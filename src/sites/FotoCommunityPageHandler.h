#pragma once

#include "sites/PageFeedSiteHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The photo community's handler: a photo opens the page's feed at that
// photo. The registry does not install it.
class FotoCommunityPageHandler : public PageFeedSiteHandler {
public:
    FotoCommunityPageHandler();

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
