/*
 * Builds artwork items from the thumbnails of a page and picks up its paging links. The tests and
 * the id come from the page handler's functions, so the handler can look up an item by the id it
 * reads from an element. That id doubles as the path of the full-size image, so no further page
 * has to be loaded for it.
 */
#include "sites/DeviantArtContentFeed.h"

#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "sites/DeviantArtPageHandler.h"
#include "sites/DeviantArtSiteData.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

DeviantArtContentFeed::DeviantArtContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceDeviantArt, url)
{
    icon_ = getUiPart("site.deviantart");
}

bool DeviantArtContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                      std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();

    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        if (!isDeviantArtThumbnailElement(element) || !deviantArtItemIdFromElement(element, item.id))
            continue;
        if (element.anchor())
            item.title = element.anchor()->getAttribute(L"title");
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        item.thumbnailUrls = {element.src()};
        // The id is appended directly, so the prefix must end where a folder such as "fs12"
        // begins.
        item.hiResContentUrls = {DeviantArtSiteData::fullSizeServerPrefix + item.id};
        item.contentType = 1;
        item.contentSource = ContentSourceDeviantArt;
        items.push_back(item.build(weak_from_this()));
    }

    // Paging links by their exact text; the comment pages' links of the same
    // text are not the thumbnails' pages.
    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        const std::wstring text = anchor->text();
        const std::wstring href = anchor->getAttribute(L"href");
        if (endsWith(href, L"comments"))
            continue;
        // The comparison is exact, including case and spaces. When several anchors match, the last
        // one sets the URL.
        if (text == L"Next Page")
            nextUrl = webUrlOrEmpty(resolveUrl(base, href));
        else if (text == L"Previous Page")
            previousUrl = webUrlOrEmpty(resolveUrl(base, href));
    }
    return true;
}

} // namespace tesvara
