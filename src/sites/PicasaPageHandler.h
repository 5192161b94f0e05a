#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The web-album service's handler. Its hosts share the site label of the
// image search engine, asked before it; only pages of the album host are
// this handler's.
class PicasaPageHandler : public SitePageHandler {
public:
    PicasaPageHandler();

    void pageChanged(WebPage& page) override;
    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;
    bool feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// An image of the service's image servers, with a picture file's extension,
// on one of the album host's pages.
bool isPicasaPhotoThumbnail(const PageElement& element);
// The photo's address whatever its size: the source without its size folder
// and query, ending one character into what followed that folder. Always
// true.
bool picasaPhotoKey(const PageElement& element, std::wstring& key);

} // namespace tesvara
