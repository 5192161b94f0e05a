#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The comic images of the web comic's pages, page after page along the
// pages' "Prev" and "Next" links.
class XkcdContentFeed : public RelativePagingContentFeed {
public:
    explicit XkcdContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
