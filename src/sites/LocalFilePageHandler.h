#pragma once

#include "feeds/WebPageHandler.h"

namespace tesvara {

// The handler of local folders the browser shows through "file://" URLs:
// each new document of such a page lists the folder into a new feed of its
// images. No element of a folder page can be launched.
class LocalFilePageHandler : public WebPageHandler {
public:
    void pageChanged(WebPage& page) override;
    // The page's folder feed; false when the page has none.
    bool feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed) override;
};

} // namespace tesvara
