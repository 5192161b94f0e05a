#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

class PageElement;

// The images of the second image search engine's result pages, one item per
// result image, page after page along the pages' "Prev" and "Next" links.
// Its URL is used as given.
class YahooImagesContentFeed : public RelativePagingContentFeed {
public:
    explicit YahooImagesContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;

    // A redirect link's target follows its first "/**", percent-encoded:
    // replaces the link by the decoded target and returns true; any other
    // link is left as it is.
    static bool unwrapRedirectLink(std::wstring& link);
    // Makes the URL ask for the script-free layout: the digit after the last
    // "js=" becomes "0", or "js=0" is added to the query (as the query when
    // there is none). An empty URL stays empty.
    static void forceJs0(std::wstring& url);
    // A result link's full-size image ("imgurl", given "http://" when it has
    // no scheme), the page showing it ("rurl") and the result page it
    // belongs to ("back"), percent-decoded; false when the query does not
    // split into pairs or lacks any of the three.
    static bool parseResultLink(const std::wstring& link, std::wstring& imageUrl, std::wstring& sourcePageUrl,
                                std::wstring& backUrl);
    // The full-size image the element's (unwrapped) link names.
    static bool fullSizeUrlOf(const PageElement& element, std::wstring& imageUrl);
};

} // namespace tesvara
