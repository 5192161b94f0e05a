#pragma once

#include "sites/SitePageHandler.h"

#include <string>

namespace tesvara {

class PageElement;

// The video site's handler: an item's thumbnail opens the page's feed at
// that item, a person's thumbnail the feed of the person's page. The
// registry does not install it.
class CurrentTvPageHandler : public SitePageHandler {
public:
    CurrentTvPageHandler();

    bool canHandleElement(WebPage& page, const PageElement& element) override;
    bool createFeedForElement(WebPage& page, const PageElement& element, boost::shared_ptr<ContentFeed>& feed,
                              boost::shared_ptr<ContentItem>& startItem) override;

protected:
    boost::shared_ptr<ContentFeed> createSiteFeed(const std::wstring& url) const override;
};

// An "img" on the site's image host, told apart by its link: "/items/" for
// an item, "/people/" for a person. Tests ignore case.
bool isCurrentTvItemThumbnail(const PageElement& element);
bool isCurrentTvPeopleThumbnail(const PageElement& element);
// The source's path after "/images/" up to ".jpg", size suffix included; it
// may hold "/". False, with `stem` untouched, when the source has none.
// Writes a trace line (SiteDiagnostics) for every call.
bool currentTvStemFromElement(const PageElement& element, std::wstring& stem);

} // namespace tesvara
