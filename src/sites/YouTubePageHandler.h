#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The video site's handler: a video thumbnail opens the page's own feed at
// that video, a playlist's thumbnail the playlist's pages, a member's
// thumbnail the member's videos.
class YouTubePageHandler : public SitePageHandler {
public:
    YouTubePageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// The element tests: an image of the site's image servers whose source ends
// with "default.jpg" or "0.jpg", told apart by its link. A link holding both
// "/user/" and "/view_play_list" is none of them. Text comparisons ignore
// case.
bool isYouTubeVideoThumbnail(const PageElement& element);
bool isYouTubePlaylistThumbnail(const PageElement& element);
bool isYouTubeUserThumbnail(const PageElement& element);

// The video id in the element's source (the folder before "default.jpg");
// false, with `id` untouched, when the source holds none.
bool youTubeVideoIdFromElement(const PageElement& element, std::wstring& id);

} // namespace tesvara
