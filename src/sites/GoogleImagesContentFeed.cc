/*
 * Reads result pages into items, each made from an anchor that holds an image and whose query
 * carries the full-size address and the page showing it. parsePage collects these first and then
 * calls findPagingLink once for each direction. Paging links pass through forceGbv1, so that the
 * following pages are asked for in the script-free layout too.
 */
#include "sites/GoogleImagesContentFeed.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

GoogleImagesContentFeed::GoogleImagesContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceGoogleImages, url)
{
    icon_ = getUiPart("site.google");
}

void GoogleImagesContentFeed::forceGbv1(std::wstring& url)
{
    // The greedy first group makes the last "gbv=" with a digit the one
    // changed; only that digit is.
    static const Regex expression(L"(.*)(gbv=\\d)(.*)");
    // A query "gbv=2&start=20" becomes "gbv=1&start=20"; the last argument is the pair to add
    // where the expression finds none.
    forceQueryPair(url, expression, L"$1gbv=1$3", L"gbv=1");
}

bool GoogleImagesContentFeed::parseResultLink(const std::wstring& href, std::wstring& imageUrl,
                                              std::wstring& sourcePageUrl)
{
    Url::QueryParameters params;
    if (!Url(href).hasQueryParameters(params, {L"imgurl", L"imgrefurl"}))
        return false;
    // Decoding comes after the query is split, so an encoded "&" inside the image address is not
    // taken for a separator.
    imageUrl = urlDecode(params[L"imgurl"]);
    sourcePageUrl = urlDecode(params[L"imgrefurl"]);
    return true;
}

std::wstring GoogleImagesContentFeed::findPagingLink(const boost::shared_ptr<DomDocument>& document,
                                                     const std::wstring& pageUrl, const std::wstring& divId)
{
    std::wstring result;
    for (const boost::shared_ptr<DomNode>& div : document->getElementsByTagName(L"div")) {
        const boost::shared_ptr<DomNode> parent = div->parent();
        if (!parent || !equalsIgnoreCase(div->getAttribute(L"id"), divId))
            continue;
        if (equalsIgnoreCase(parent->tagName(), L"a")) {
            result = resolveUrl(pageUrl, parent->getAttribute(L"href"));
        } else {
            for (const boost::shared_ptr<DomNode>& link : parent->getElementsByTagName(L"a"))
                result = resolveUrl(pageUrl, link->getAttribute(L"href"));
        }
    }
    // The check comes before the layout is forced: a link that is no web address becomes empty,
    // and forceGbv1 leaves it empty, so a missing link does not turn into a bare "gbv=1".
    result = webUrlOrEmpty(result);
    forceGbv1(result);
    return result;
}

bool GoogleImagesContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                        std::wstring& previousUrl, std::wstring& nextUrl,
                                        std::vector<ItemPtr>& items)
{
    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        const auto images = anchor->getElementsByTagName(L"img");
        if (images.empty())
            continue;
        const std::wstring href = resolveUrl(pageUrl, anchor->getAttribute(L"href"));
        SiteItem item;
        std::wstring sourcePageUrl;
        // The image address is also the item's id, by which GoogleImagesPageHandler finds the
        // chosen result again. It must be a web URL because it serves as the full-size address as
        // well.
        if (!parseResultLink(href, item.id, sourcePageUrl) || !isWebUrl(item.id))
            continue;
        // The source page gives only its authority, as the title; the item's link is the result
        // link itself.
        item.title = Url(sourcePageUrl).authority;
        item.weblink = webUrlOrEmpty(href);
        item.mimeType = L"image";
        // Resolved, so that a relative source still names its image.
        const std::wstring thumbnail = webUrlOrEmpty(resolveUrl(pageUrl, images.front()->getAttribute(L"src")));
        // An item without a usable thumbnail is still built, since its full-size address is known.
        if (!thumbnail.empty())
            item.thumbnailUrls = {thumbnail};
        item.hiResContentUrls = {item.id};
        item.contentType = 1;
        item.contentSource = ContentSourceGoogleImages;
        items.push_back(item.build(weak_from_this()));
    }
    // Both outputs are assigned on every call, with an empty string where the page has no such
    // link.
    previousUrl = findPagingLink(document, pageUrl, L"np");
    nextUrl = findPagingLink(document, pageUrl, L"nn");
    return true;
}

} // namespace tesvara
