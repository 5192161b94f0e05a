#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The art community's handler: a thumbnail opens the page's feed at it, or
// a gallery's full view from a gallery page; an image linking to a host of
// the site opens that host's gallery.
class DeviantArtPageHandler : public SitePageHandler {
public:
    DeviantArtPageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// Any element whose source lies on the site's thumbnail or full-size
// servers ("http://tn", "http://fc"; exact).
bool isDeviantArtThumbnailElement(const PageElement& element);
// An image whose link leads to a host of the site.
bool isDeviantArtLinkedImageElement(const PageElement& element);
// The artwork's folder and path on the thumbnail servers ("fs12/..." or
// "images3/..."): the item's id and the full size's path. False, with `id`
// untouched, for another source.
bool deviantArtItemIdFromElement(const PageElement& element, std::wstring& id);

} // namespace tesvara
