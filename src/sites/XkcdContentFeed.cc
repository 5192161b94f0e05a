#include "sites/XkcdContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/PageElement.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"
#include "sites/XkcdPageHandler.h"

namespace tesvara {

XkcdContentFeed::XkcdContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceXkcd, url)
{
    icon_ = getUiPart("site.xkcd");
}

bool XkcdContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        if (!isXkcdComic(element) || !xkcdComicId(element, item.id))
            continue;
        // The source as the page writes it; one the page writes relative
        // to itself is kept in its resolved form, which is a web address.
        std::wstring src = webUrlOrEmpty(image->getAttribute(L"src"));
        if (src.empty())
            src = webUrlOrEmpty(element.src());
        if (src.empty())
            continue;
        item.title = image->getAttribute(L"alt");
        item.description = image->getAttribute(L"title");
        item.weblink = webUrlOrEmpty(pageUrl);
        item.mimeType = L"image";
        item.thumbnailUrls = {src};
        item.hiResContentUrls = {src};
        item.contentType = 1;
        item.contentSource = ContentSourceXkcd;
        items.push_back(item.build(weak_from_this()));
    }

    // "Next" as a prefix, "Prev" as a suffix: the site writes "Next >" and
    // "< Prev".
    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        const std::wstring text = anchor->text();
        if (startsWith(text, L"Next"))
            nextUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
        else if (endsWith(text, L"Prev"))
            previousUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
    }
    return true;
}

} // namespace tesvara
