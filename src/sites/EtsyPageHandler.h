#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The shop site's handler: a listing picture opens the page's feed at that
// picture. The registry does not install it.
class EtsyPageHandler : public SitePageHandler {
public:
    EtsyPageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// An "img" on the site's image servers (ignoring case).
bool isEtsyItemImageElement(const PageElement& element);
// The digits of the source's last ".<digits>.jpg" (lower case only), with
// anything after it; false, with `id` untouched, when there is none.
bool etsyItemIdFromElement(const PageElement& element, std::wstring& id);

} // namespace tesvara
