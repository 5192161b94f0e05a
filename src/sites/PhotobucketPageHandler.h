#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The image host's handler: an image of the site opens the page's feed at
// that image.
class PhotobucketPageHandler : public SitePageHandler {
public:
    PhotobucketPageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// Any element whose source is a picture file on one of the site's hosts,
// not on the servers of the site's own page furniture. Tests ignore case.
bool isPhotobucketImage(const PageElement& element);
// The image's path on its host: everything after the first "/" that
// follows the first "photobucket" of the source. False when there is none.
bool photobucketImagePath(const PageElement& element, std::wstring& path);

} // namespace tesvara
