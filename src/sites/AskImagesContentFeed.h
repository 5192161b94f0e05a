#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

class DomNode;

// The images of the picture search engine's result pages, one item per
// result link, page after page along the pages' "L7" previous and next
// anchors. Its URL is used as given: whoever makes the feed asks for the
// script-free layout.
class AskImagesContentFeed : public RelativePagingContentFeed {
public:
    explicit AskImagesContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;

    // Makes the URL ask for the script-free layout: the digit after the last
    // "jss=" becomes "0", or "jss=0" is added to the query (as the query when
    // there is none). An empty URL stays empty.
    static void forceJss0(std::wstring& url);
    // The full-size image ("imagesrc") and the page showing it ("desturi"),
    // read after the whole link is percent-decoded and each decoded again;
    // false when the query does not split into pairs or lacks either.
    static bool parseResultLink(const std::wstring& link, std::wstring& imageUrl, std::wstring& sourcePageUrl);
    // The first "a" among the children of the image's parent, else of the
    // parent's parent and so on up; empty when no ancestor has one. An
    // earlier anchor beside the image's own is therefore chosen over it.
    static boost::shared_ptr<DomNode> anchorFor(const boost::shared_ptr<DomNode>& image);
    // The first anchor whose class holds "L7" and whose text holds the label
    // (both ignoring case): its decoded href resolved, kept when http or
    // https, and with "jss=0" forced. Empty when none.
    static std::wstring findPagingLink(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                       const std::wstring& label);
};

} // namespace tesvara
