#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// Splits an image URL of the social site's image servers into its root (up to
// the size folder), its size folder and the rest (between the size folder and
// the letters before ".jpg", the photo's key). False, outputs untouched, for
// any other URL.
bool splitBeboImageUrl(const std::wstring& url, std::wstring& root, std::wstring& size, std::wstring& rest);
// An image of the image servers linking to a photo of an album.
bool isBeboPhotoElement(const PageElement& element);
// An image of the image servers linking to an album.
bool isBeboAlbumElement(const PageElement& element);
// An image of the image servers linking to a member's profile.
bool isBeboProfileElement(const PageElement& element);
// The photo's key: the rest of the element's resolved src. False, with `key`
// untouched, when the src does not split.
bool beboItemIdFromElement(const PageElement& element, std::wstring& key);

// The social site's handler: a photo opens the feed of the page it is on, an
// album cover the album's page, a profile picture the member's profile
// albums. Elements of any tag count.
class BeboPageHandler : public SitePageHandler {
public:
    BeboPageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

} // namespace tesvara
