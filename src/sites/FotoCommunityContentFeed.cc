/*
 * Turns the photos of a parsed page into feed items and takes the neighbouring pages from its
 * navigation links. The photo test and the id come from the page handler's functions, and the
 * full-size address is derived from the thumbnail's by changing one folder name. Paging needs two
 * matches: the link's class and the name of the arrow image inside it.
 */
#include "sites/FotoCommunityContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/PageElement.h"
#include "sites/FotoCommunityPageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

FotoCommunityContentFeed::FotoCommunityContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceFotoCommunity, url)
{
    icon_ = getUiPart("site.fotocommunity");
}

bool FotoCommunityContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document,
                                         const std::wstring& pageUrl, std::wstring& previousUrl,
                                         std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();
    // The greedy first group makes the last "/thumbs/" the one replaced.
    static const Regex thumbsFolder(L"(.*)/thumbs/(.*)");
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        // Testing and reading the id in one condition means no item is built without an id.
        if (!isFotoCommunityPhotoElement(element) || !fotoCommunityItemIdFromElement(element, item.id))
            continue;
        const std::wstring src = webUrlOrEmpty(element.src());
        // Both picture addresses are made from this source, so without a usable one the image is
        // skipped. An unusable link, by contrast, only leaves the weblink empty.
        if (src.empty())
            continue;
        item.title = image->getAttribute(L"alt");
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        item.thumbnailUrls = {src};
        item.hiResContentUrls = {thumbsFolder.replace(src, L"$1/photos/$2")};
        item.contentType = 1;
        item.contentSource = ContentSourceFotoCommunity;
        items.push_back(item.build(weak_from_this()));
    }

    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        // Compared exactly, case included, unlike the tag and arrow names below.
        if (anchor->getAttribute(L"class") != L"Navigation_link")
            continue;
        for (const boost::shared_ptr<DomNode>& child : anchor->children()) {
            if (!equalsIgnoreCase(child->tagName(), L"img"))
                continue;
            const std::wstring src = child->getAttribute(L"src");
            // The arrow's file name gives the direction, but the address comes from the
            // surrounding link. A later match overwrites an earlier one, and without a match the
            // caller's value stays.
            if (containsIgnoreCase(src, L"arrow_next"))
                nextUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
            else if (containsIgnoreCase(src, L"arrow_back"))
                previousUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
        }
    }
    // A page without photos or arrows also counts as parsed.
    return true;
}

} // namespace tesvara
