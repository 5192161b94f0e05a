/*
 * Builds the items of one page from its img elements alone. The tests in KodakPageHandler choose
 * the images and cut each src down to the stem that serves as the item's id. Every image address
 * is then that stem plus a size suffix.
 */
#include "sites/KodakContentFeed.h"

#include "core/utils/TextUtils.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "sites/KodakPageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

KodakContentFeed::KodakContentFeed(const std::wstring& url) : RelativePagingContentFeed(ContentSourceKodak, url)
{
    icon_ = getUiPart("site.kodak");
}

bool KodakContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                 std::wstring&, std::wstring&, std::vector<ItemPtr>& items)
{
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        // On a slideshow page just the well counts, so any other photo shown there gives no item.
        const bool qualifies =
            isKodakSlideshowPage(element) ? isKodakSlideshowWellImage(element) : isKodakPhotoImage(element);
        SiteItem item;
        // The src is checked because the id is its beginning: the addresses built on the id below
        // get no check of their own.
        if (!qualifies || !isWebUrl(element.src()) || !kodakItemIdFromElement(element, item.id))
            continue;
        item.title = image->getAttribute(L"alt");
        // A photo opened by a script links to its large size instead.
        if (containsIgnoreCase(element.href(), L"javascript:"))
            item.weblink = item.id + L"_BG.jpg";
        else
            item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        item.thumbnailUrls = {item.id + L"_SM.jpg"};
        // An id ending in "/a" gives "/a_BG.jpg" first and "/a_ALB.jpg" second, whichever size the
        // page showed.
        item.hiResContentUrls = {item.id + L"_BG.jpg", item.id + L"_ALB.jpg"};
        item.contentType = 1;
        item.contentSource = ContentSourceKodak;
        items.push_back(item.build(weak_from_this()));
    }
    // The page is the whole feed: no link is ever reported.
    return true;
}

} // namespace tesvara
