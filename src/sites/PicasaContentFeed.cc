/*
 * Turns one album page into feed items: an img element that passes the handler's thumbnail test
 * becomes an item whose id is the photo's address without its size. The thumbnail and full-size
 * URLs are both made from that id, so the parser needs no detail page.
 */
#include "sites/PicasaContentFeed.h"

#include "core/utils/Url.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "sites/PicasaPageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

namespace {

std::wstring atSize(const std::wstring& key, const wchar_t* query)
{
    Url url(key);
    url.query = query;
    // The key was cut before its query, so the flag has to be set by hand along with the new
    // query.
    url.flags |= Url::HasQuery;
    return url.toString();
}

} // namespace

PicasaContentFeed::PicasaContentFeed(const std::wstring& url) : RelativePagingContentFeed(ContentSourcePicasa, url)
{
    icon_ = getUiPart("site.picasa");
}

bool PicasaContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                  std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring weblink = webUrlOrEmpty(Url(pageUrl).toString());
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        // The key goes straight into item.id. The page handler looks items up by the same
        // picasaPhotoKey result, so both sides must keep using that function.
        if (!isPicasaPhotoThumbnail(element) || !picasaPhotoKey(element, item.id))
            continue;
        // An image outside a link keeps an empty title.
        if (element.anchor())
            item.title = element.anchor()->getAttribute(L"title");
        item.weblink = weblink;
        item.mimeType = L"image";
        item.thumbnailUrls = {atSize(item.id, L"imgmax=144")};
        item.hiResContentUrls = {atSize(item.id, L"imgmax=1024")};
        item.contentType = 1;
        item.contentSource = ContentSourcePicasa;
        items.push_back(item.build(weak_from_this()));
    }
    // The page is the whole feed.
    previousUrl.clear();
    nextUrl.clear();
    return true;
}

} // namespace tesvara
