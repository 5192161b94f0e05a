/*
 * Builds feed items from the photos of a parsed page and picks up its paging links. Images are
 * filtered with the page handler's photo test and id function, and the addresses of the other
 * sizes are derived from the one source found on the page.
 */
#include "sites/FacebookContentFeed.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/Url.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "sites/FacebookPageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

FacebookContentFeed::FacebookContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceFacebook, url)
{
    icon_ = getUiPart("site.facebook");
}

bool FacebookContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                    std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    // The size letter that starts the file name, after a folder of digits.
    static const Regex sizeLetter(L"(/\\d*)/[qnst](\\d*_)");
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();

    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        // The id leaves out the size letter, so one photo shown in two sizes gets the same id both
        // times.
        if (!isFacebookPhotoElement(element) || !facebookItemIdFromElement(element, item.id))
            continue;
        const std::wstring& src = element.src();
        item.title = image->getAttribute(L"title");
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        // Only the letter changes: "/34/q56_78.jpg" gives "/34/s56_78.jpg" and "/34/t56_78.jpg"
        // here, and "/34/n56_78.jpg" for the full size.
        item.thumbnailUrls = {sizeLetter.replace(src, L"$1/s$2"), sizeLetter.replace(src, L"$1/t$2")};
        item.hiResContentUrls = {sizeLetter.replace(src, L"$1/n$2")};
        item.contentType = 1;
        item.contentSource = ContentSourceFacebook;
        items.push_back(item.build(weak_from_this()));
    }

    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        const std::wstring text = anchor->text();
        // The whole text must match, case included. If several links match, the last one wins; if
        // none does, the caller's value stays.
        if (text == L"next")
            nextUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
        else if (text == L"prev")
            previousUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
    }
    return true;
}

} // namespace tesvara
