#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The photos of one of the social network's albums or photo searches, page
// after page along the pages' "prev" and "next" links. Every size of a photo
// is its image address with another size letter.
class FacebookContentFeed : public RelativePagingContentFeed {
public:
    explicit FacebookContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
