#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// A photo of a member's photo page: an image from the photo folders linking
// to a photo page.
bool isFriendsterPhotoElement(const PageElement& element);
// A member's profile picture: an image from the photo folders linking to the
// profile host.
bool isFriendsterProfileElement(const PageElement& element);
// The photo's stem: its resolved src without the size letter and ".jpg", the
// key of all its sizes. False, with `stem` untouched, for another src.
bool friendsterItemIdFromElement(const PageElement& element, std::wstring& stem);

// The social site's handler: a photo opens the feed of the photo page it is
// on; a profile picture opens the member's photo pages from the first.
class FriendsterPageHandler : public SitePageHandler {
public:
    FriendsterPageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

} // namespace tesvara
