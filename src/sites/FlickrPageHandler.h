#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The photo site's handler, for its own pages and for pages of other sites
// that embed its photos: a photo of the page opens the page's feed at that
// photo, a set's or a member's thumbnail opens a feed on the linked page.
class FlickrPageHandler : public SitePageHandler {
public:
    FlickrPageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// The element tests. Text comparisons ignore case.
// An image of the site's image servers, not a member icon, not linking to a
// set, and not a video's thumbnail.
bool isFlickrPhotoThumbnail(const PageElement& element);
// An image of the site's image servers linking to a set.
bool isFlickrSetThumbnail(const PageElement& element);
// A member icon of the site's image servers, not linking to a set.
bool isFlickrBuddyIcon(const PageElement& element);
// Some link beside the element's link (its own included) holds an image
// whose source names the video play mark.
bool isFlickrVideoThumbnail(const PageElement& element);

// The photo's stem: the element's source up to its size suffix and file
// extension; all size variants are built from it. False when the source is
// not a site image name.
bool flickrImageStem(const PageElement& element, std::wstring& stem);

} // namespace tesvara
