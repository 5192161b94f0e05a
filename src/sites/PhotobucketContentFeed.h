#pragma once

#include "feeds/RelativePagingContentFeed.h"

namespace tesvara {

class DomNode;

// The images of the image host's pages (albums, single-photo views, media
// details, search results), page after page along their "prev" and "next"
// links. An image's full size is its thumbnail without the "th_" prefix.
class PhotobucketContentFeed : public RelativePagingContentFeed {
public:
    explicit PhotobucketContentFeed(const std::wstring& url);

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;

private:
    // Appends the item of one image of the site to items; false, with
    // nothing appended, for another element or an image standing for a
    // video.
    bool addImageItem(const boost::shared_ptr<DomNode>& node, const std::wstring& pageUrl, const std::wstring& base,
                      std::vector<ItemPtr>& items);
};

} // namespace tesvara
