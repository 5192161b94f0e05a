#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The photo-gallery site's handler: an image linking to a photo page opens
// the page's feed at that photo, any other linked image the feed of the
// page it links to. The site is found by the word "pbase" in its addresses,
// not by a host name. The registry does not install it.
class PBasePageHandler : public SitePageHandler {
public:
    PBasePageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// An "img" whose link's path, between the first "/" after "pbase" and the
// link's last "/", is "image" (ignoring case): a photo page.
bool isPBaseImageLinkElement(const PageElement& element);
// Any other "img", linked or not.
bool isPBaseOtherImageElement(const PageElement& element);
// The source's file name when its path after "pbase" has at least five
// segments; false, with `id` untouched, otherwise.
bool pbaseItemIdFromElement(const PageElement& element, std::wstring& id);

} // namespace tesvara
