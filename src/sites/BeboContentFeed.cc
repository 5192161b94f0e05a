/*
 * Turns the photo thumbnails of one page into items whose addresses are rebuilt from the parts of
 * the thumbnail's URL. It shares its tests and the URL splitting with the page handler, so an
 * item's id equals the key the handler derives for the same photo.
 */
#include "sites/BeboContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "sites/BeboPageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

BeboContentFeed::BeboContentFeed(const std::wstring& url) : RelativePagingContentFeed(ContentSourceBebo, url)
{
    icon_ = getUiPart("site.bebo");
}

bool BeboContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        std::wstring root, size, rest;
        if (!isBeboPhotoElement(element) || !beboItemIdFromElement(element, item.id)
            || !splitBeboImageUrl(element.src(), root, size, rest))
            continue;
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        item.thumbnailUrls = {root + L"/medium/" + rest + L"m.jpg", root + L"/small/" + rest + L"s.jpg"};
        item.hiResContentUrls = {root + L"/large/" + rest + L"l.jpg", root + L"/mediuml/" + rest + L"ml.jpg",
                                 root + L"/medium/" + rest + L"m.jpg"};
        item.contentSource = ContentSourceBebo;
        items.push_back(item.build(weak_from_this()));
    }
    previousUrl.clear();
    nextUrl.clear();
    return true;
}

} // namespace tesvara
