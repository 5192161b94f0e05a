#pragma once

#include "sites/SitePageHandler.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class DomNode;
class PageElement;

// The photo-sharing site's handler. It never marks a page supported, but
// answers the button and the launch button on the site's slideshow, photo
// and album pages; on the photo-selection page nothing is launchable.
class KodakPageHandler : public SitePageHandler {
public:
    KodakPageHandler();

    // Does nothing: the site's pages are not announced.
    void pageChanged(WebPage& page) override;
    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// The element tests. Text comparisons ignore case; the page path is that of
// the element's page URL.
bool isKodakSlideshowPage(const PageElement& element);
bool isKodakPhotoViewPage(const PageElement& element);
// A photo of the slideshow's well ("well_img_" ids) on a slideshow page.
bool isKodakSlideshowWellImage(const PageElement& element);
// A photo of the site's image servers, not of a slideshow's well.
bool isKodakPhotoImage(const PageElement& element);
// An image of the site's image servers linking to an album.
bool isKodakAlbumCoverElement(const PageElement& element);
// The slideshow's current photo, large enough to be one, or the container
// it is shown in.
bool isKodakSlideshowImageElement(const PageElement& element);
// The bottom slide's image when the element is the slideshow's top slide
// container showing no sized image of its own; empty otherwise.
boost::shared_ptr<DomNode> findKodakBottomSlideImage(const PageElement& element);
// The image's address without its size suffix and ".jpg": the item's id.
// False, with `id` untouched, for a source of another form.
bool kodakItemIdFromElement(const PageElement& element, std::wstring& id);

} // namespace tesvara
