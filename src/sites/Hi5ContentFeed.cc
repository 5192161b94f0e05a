/*
 * Turns the linked photos of one page into feed items. Each img must pass the element tests shared
 * with Hi5PageHandler, which also supply the photo number used as the item's id. The addresses of
 * the other sizes are then derived from the src alone. Both paging links come back empty, so the
 * one page is the whole feed.
 */
#include "sites/Hi5ContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/Regex.h"
#include "feeds/PageElement.h"
#include "sites/Hi5PageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

Hi5ContentFeed::Hi5ContentFeed(const std::wstring& url) : RelativePagingContentFeed(ContentSourceHi5, url)
{
    icon_ = getUiPart("site.hi5");
}

bool Hi5ContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                               std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    // A size is the word before ".jpg" (none for the full size); group 1 is
    // the path up to the photo number and ".img", when the name has it.
    static const Regex size(L"(.*/\\d+\\.img)?(\\.thumb\\.|\\.small\\.|\\.medium\\.|\\.)jpg");
    const auto sized = [](const std::wstring& src, const std::vector<const wchar_t*>& formats) {
        std::vector<std::wstring> urls;
        for (const wchar_t* format : formats) {
            const std::wstring url = webUrlOrEmpty(size.replace(src, format));
            if (!url.empty())
                urls.push_back(url);
        }
        return urls;
    };
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        if (!isHi5PhotoElement(element) || !hi5ItemIdFromElement(element, item.id))
            continue;
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        // For a src ending in "/12.img.thumb.jpg", group 1 ends in "/12.img", so the list ends in
        // "/12.img.medium.jpg", "/12.img.small.jpg" and "/12.img.thumb.jpg". The order of the
        // formats is the order of preference.
        item.thumbnailUrls = sized(element.src(), {L"$1.medium.jpg", L"$1.small.jpg", L"$1.thumb.jpg"});
        item.hiResContentUrls = sized(element.src(), {L"$1.jpg", L"$1.medium.jpg"});
        item.contentSource = ContentSourceHi5;
        items.push_back(item.build(weak_from_this()));
    }
    previousUrl.clear();
    nextUrl.clear();
    return true;
}

} // namespace tesvara
