#pragma once

#include "sites/PageFeedSiteHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The video search's handler: a video thumbnail opens the page's feed at
// that video. The registry does not install it.
class GoogleVideoPageHandler : public PageFeedSiteHandler {
public:
    GoogleVideoPageHandler();

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// An "img" on the video site's image servers whose source ends with
// "default.jpg" (ignoring case); its link is not looked at.
bool isGoogleVideoThumbnailElement(const PageElement& element);
// The folder before "default.jpg", of word characters only; false, with
// `id` untouched, when the source holds none.
bool googleVideoIdFromElement(const PageElement& element, std::wstring& id);

} // namespace tesvara
