#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// An image linking to a photo of a member.
bool isHi5PhotoElement(const PageElement& element);
// An image linking to an album.
bool isHi5AlbumElement(const PageElement& element);
// An image linking to a member's profile ("/friend/" and the member number,
// ending in "--Profile-html").
bool isHi5ProfileElement(const PageElement& element);
// The photo's number: the digits that start the last file name of the
// resolved src. False, with `number` untouched, for another src.
bool hi5ItemIdFromElement(const PageElement& element, std::wstring& number);

// The social site's handler: a photo opens the feed of the page it is on, an
// album cover the album, a profile picture the member's album list.
class Hi5PageHandler : public SitePageHandler {
public:
    Hi5PageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

} // namespace tesvara
