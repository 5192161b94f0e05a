#pragma once

#include "sites/PageFeedSiteHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The web comic's handler: a comic image opens the page's feed at that
// comic. The registry does not install it.
class XkcdPageHandler : public PageFeedSiteHandler {
public:
    XkcdPageHandler();

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// An element whose source lies in the "/comics/" folder of the comic's image
// server (ignoring case); the tag is not looked at.
bool isXkcdComic(const PageElement& element);
// Everything after the last "/comics/" of the source; false, with `id`
// untouched, when there is none.
bool xkcdComicId(const PageElement& element, std::wstring& id);

} // namespace tesvara
