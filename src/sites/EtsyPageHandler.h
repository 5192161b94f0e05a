#pragma once

#include "sites/PageFeedSiteHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The shop site's handler: a listing picture opens the page's feed at that
// picture. The registry does not install it.
class EtsyPageHandler : public PageFeedSiteHandler {
public:
    EtsyPageHandler();

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// An "img" on the site's image servers (ignoring case).
bool isEtsyItemImageElement(const PageElement& element);
// The digits of the source's last ".<digits>.jpg" (lower case only), with
// anything after it; false, with `id` untouched, when there is none.
bool etsyItemIdFromElement(const PageElement& element, std::wstring& id);

} // namespace tesvara
