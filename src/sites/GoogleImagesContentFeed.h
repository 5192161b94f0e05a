#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The images of the image search engine's result pages, one item per result
// link, page after page along the engine's previous and next links. Its URL
// is used as given: whoever makes the feed asks for the script-free layout.
class GoogleImagesContentFeed : public RelativePagingContentFeed {
public:
    explicit GoogleImagesContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;

    // Makes the URL ask for the script-free layout: the digit after the last
    // "gbv=" becomes "1", or "gbv=1" is added to the query (as the query when
    // there is none). An empty URL stays empty.
    static void forceGbv1(std::wstring& url);
    // The full-size image ("imgurl") and the page showing it ("imgrefurl"),
    // both percent-decoded; false when the link's query does not split into
    // pairs or lacks either.
    static bool parseResultLink(const std::wstring& href, std::wstring& imageUrl, std::wstring& sourcePageUrl);
    // The paging link marked by the div of that id (the last such div wins):
    // the div's parent when it is an anchor, else the last anchor inside the
    // parent; resolved and with "gbv=1" forced. Empty when none.
    static std::wstring findPagingLink(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                       const std::wstring& divId);
};

} // namespace tesvara
