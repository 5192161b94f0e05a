/*
 * Turns a parsed shop page into feed items and finds the pages before and after it. A first pass
 * over the images builds an item for each listing picture, and a second pass over the same images
 * reads the paging links from the arrows. The picture test and the id come from functions that the
 * page handler also passes to its base class, so both sides agree on a picture's id.
 */
#include "sites/EtsyContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/PageElement.h"
#include "sites/EtsyPageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

EtsyContentFeed::EtsyContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceEtsy, url)
{
    icon_ = getUiPart("site.etsy");
}

bool EtsyContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    // Without the page's path, a relative paging link resolves against the site root and not
    // against the page's folder.
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();
    // The greedy first group makes the last "155x125" the one replaced; "$1"
    // is read as group 1 alone, since there is no group 14.
    static const Regex thumbnailSize(L"(.*)155x125(.*)");
    const std::vector<boost::shared_ptr<DomNode>> images = document->getElementsByTagName(L"img");
    for (const boost::shared_ptr<DomNode>& image : images) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        // The id goes straight into the item, so a picture without a numbered ".jpg" name is
        // dropped before anything else is filled in.
        if (!isEtsyItemImageElement(element) || !etsyItemIdFromElement(element, item.id))
            continue;
        const std::wstring src = webUrlOrEmpty(element.src());
        if (src.empty())
            continue;
        item.title = image->getAttribute(L"alt");
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        item.thumbnailUrls = {src};
        // A source ending in "_155x125.123.jpg" becomes one ending in "_430xN.123.jpg".
        item.hiResContentUrls = {thumbnailSize.replace(src, L"$1430xN$2")};
        item.contentType = 1;
        item.contentSource = ContentSourceEtsy;
        items.push_back(item.build(weak_from_this()));
    }

    // The arrows sit in the paging links; an arrow of another name is a
    // bound of the pages.
    for (const boost::shared_ptr<DomNode>& image : images) {
        const boost::shared_ptr<DomNode> parent = image->parent();
        if (!parent)
            continue;
        const std::wstring src = image->getAttribute(L"src");
        // There is no early exit, so when a page repeats its arrows the last one in document order
        // decides.
        if (containsIgnoreCase(src, L"page_arrow_left_on"))
            previousUrl = webUrlOrEmpty(resolveUrl(base, parent->getAttribute(L"href")));
        if (containsIgnoreCase(src, L"page_arrow_right_on"))
            nextUrl = webUrlOrEmpty(resolveUrl(base, parent->getAttribute(L"href")));
    }
    return true;
}

} // namespace tesvara
