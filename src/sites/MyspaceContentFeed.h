#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

// The pictures of one of the social network's pages: a member's pictures,
// an album, or a picture's page. It has that one page only. The sizes of a
// picture differ by one letter of the file name.
class MyspaceContentFeed : public RelativePagingContentFeed {
public:
    explicit MyspaceContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
};

} // namespace tesvara
