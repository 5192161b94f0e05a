#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The photos of the social site's photo pages, page after page along the
// pages' "< prev" and "next >" links. Each item offers three thumbnail and
// three full-size candidates of the photo, the preferred first.
class FriendsterContentFeed : public RelativePagingContentFeed {
public:
    explicit FriendsterContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;

    // The candidate paging link when the page number it carries lies the
    // right way from the current page's (a photo page's number after the
    // member's, a script page's "page="; 0 when absent); a link of neither
    // form is taken as it is. Empty when it points the wrong way or a number
    // does not fit 32 bits.
    static std::wstring choosePagingLink(const std::wstring& currentUrl, const std::wstring& candidateUrl,
                                         bool forward);
};

} // namespace tesvara
