/*
 * Collects a page's photos and the addresses of its neighbouring pages. An accepted image's source
 * is cut into path segments, and the sizes are put together from its folders and file name with
 * other size parts. The filter and the id are the page handler's functions, so the id it starts
 * from and the ids here agree. Items and pager links are gathered in two separate passes over the
 * document.
 */
#include "sites/PBaseContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/PageElement.h"
#include "sites/PBasePageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

PBaseContentFeed::PBaseContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourcePBase, url)
{
    icon_ = getUiPart("site.pbase");
}

bool PBaseContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                 std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();
    // Group 1 runs to the first "/" after "pbase", group 2 takes any extra
    // leading folders (the size folder last), groups 3 to 6 are the last
    // four segments: two folders, the size level and the file name.
    static const Regex imagePath(L"(.*?pbase.*?)/(.*)/(.*)/(.*)/(.*)/(.*)");
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        if (!isPBaseImageLinkElement(element) || !pbaseItemIdFromElement(element, item.id))
            continue;
        const std::wstring src = webUrlOrEmpty(element.src());
        RegexMatch match;
        // One slot more than there are groups, so that the index is the group number; slot 0 stays
        // empty.
        std::wstring g[7];
        if (src.empty() || !imagePath.search(src, match))
            continue;
        for (unsigned group = 1; group <= 6; ++group)
            match.getGroup(group, g[group]);
        // For "/t6/91/123/4/a.jpg", group 3 is "91", group 4 "123" and group 6 "a.jpg". The
        // thumbnails become "/t6/91/123/4/a.jpg" and "/g6/91/123/3/a.jpg", the full-size addresses
        // "/g6/91/123/2/a.jpg" and "/g6/91/123/3/a.jpg". Groups 2 and 5, the source's own size
        // parts, are not used again.
        const std::wstring folders = g[3] + L"/" + g[4];
        item.title = image->getAttribute(L"alt");
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        item.thumbnailUrls = {g[1] + L"/t6/" + folders + L"/4/" + g[6], g[1] + L"/g6/" + folders + L"/3/" + g[6]};
        item.hiResContentUrls = {g[1] + L"/g6/" + folders + L"/2/" + g[6], g[1] + L"/g6/" + folders + L"/3/" + g[6]};
        item.contentType = 1;
        item.contentSource = ContentSourcePBase;
        items.push_back(item.build(weak_from_this()));
    }

    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        const std::wstring text = anchor->text();
        // The whole text must equal the word, so "next page" does not count. A later match
        // replaces an earlier one, and without a match the caller's value stays.
        if (equalsIgnoreCase(text, L"next"))
            nextUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
        else if (equalsIgnoreCase(text, L"previous"))
            previousUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
    }
    return true;
}

} // namespace tesvara
