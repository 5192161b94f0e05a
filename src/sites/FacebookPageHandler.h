#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The social network's handler: a photo thumbnail opens the feed of its
// album or photo search, an album cover the album, a profile picture a photo
// search of the person's photos.
class FacebookPageHandler : public SitePageHandler {
public:
    FacebookPageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// The page the site shows behind "#/" in a URL of one of its script pages:
// the site root followed directly by what stands after "#/". A URL without
// that form is returned as it is.
std::wstring foldFacebookHashUrl(const std::wstring& url);

// The element tests. "Contains" ignores case, server prefixes are compared
// exactly; the link's site is that of its href resolved against the page.
// An album photo linking within the site, not to an album or application.
bool isFacebookPhotoElement(const PageElement& element);
// An album photo linking to an album.
bool isFacebookAlbumElement(const PageElement& element);
// A profile picture on or linking to a profile.
bool isFacebookProfileElement(const PageElement& element);

// The photo's name after its size letter, the same for every size: the
// item's id. False, with `id` untouched, when the source is no photo name.
bool facebookItemIdFromElement(const PageElement& element, std::wstring& id);

} // namespace tesvara
