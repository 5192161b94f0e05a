/*
 * Turns a result page into image items and the links to its neighbouring pages. Items come from
 * anchors that contain an image, with all their data taken from the query of the anchor's link
 * rather than from the image element. Paging links come from a second pass over the spans.
 */
#include "sites/AolImagesContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

AolImagesContentFeed::AolImagesContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceAolImages, url)
{
    icon_ = getUiPart("site.aol");
}

// The outputs are written only once all three names are found, so on false they keep what the
// caller had. The page handler uses this too, to find the start item by its id, so a change in
// decoding affects both.
bool AolImagesContentFeed::parseResultLink(const std::wstring& link, std::wstring& imageUrl,
                                           std::wstring& thumbnailUrl, std::wstring& sourcePageUrl)
{
    Url::QueryParameters params;
    if (!Url(link).hasQueryParameters(params, {L"img", L"thumburl", L"host"}))
        return false;
    imageUrl = urlDecode(params[L"img"]);
    thumbnailUrl = urlDecode(params[L"thumburl"]);
    sourcePageUrl = urlDecode(params[L"host"]);
    return true;
}

bool AolImagesContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                     std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        if (anchor->getElementsByTagName(L"img").empty())
            continue;
        const std::wstring link = urlDecode(resolveUrl(pageUrl, anchor->getAttribute(L"href")));
        SiteItem item;
        std::wstring thumbnail, sourcePageUrl;
        // The full-size image's URL serves as the item's id, so a link whose "img" is not a web
        // URL gives no item.
        if (!parseResultLink(link, item.id, thumbnail, sourcePageUrl) || !isWebUrl(item.id))
            continue;
        item.title = Url(sourcePageUrl).authority;
        item.weblink = webUrlOrEmpty(sourcePageUrl);
        item.mimeType = L"image";
        // The thumbnail is optional: without a usable one the item is still added.
        if (isWebUrl(thumbnail))
            item.thumbnailUrls = {thumbnail};
        item.hiResContentUrls = {item.id};
        item.contentSource = ContentSourceAolImages;
        items.push_back(item.build(weak_from_this()));
    }

    // The link is the span's parent, whatever its tag; one without an href
    // gives the page itself, which pages nowhere.
    for (const boost::shared_ptr<DomNode>& span : document->getElementsByTagName(L"span")) {
        const boost::shared_ptr<DomNode> parent = span->parent();
        if (!parent)
            continue;
        const std::wstring cls = span->getAttribute(L"class");
        // The class needs only to contain the marker. A later matching span overwrites an earlier
        // one, and without any the caller's value stays.
        if (containsIgnoreCase(cls, L"prevRes"))
            previousUrl = webUrlOrEmpty(resolveUrl(pageUrl, parent->getAttribute(L"href")));
        else if (containsIgnoreCase(cls, L"nextRes"))
            nextUrl = webUrlOrEmpty(resolveUrl(pageUrl, parent->getAttribute(L"href")));
    }
    return true;
}

} // namespace tesvara
