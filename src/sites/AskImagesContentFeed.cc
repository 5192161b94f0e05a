/*
 * Turns a result page into image items and its previous and next links. The pass starts from the
 * images and looks up an anchor for each, whose encoded link supplies the full-size URL. Paging
 * links are found by anchor class and label, then passed through the "jss" rewrite before they are
 * returned.
 */
#include "sites/AskImagesContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "sites/AskImagesSiteData.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

AskImagesContentFeed::AskImagesContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceAskImages, url)
{
    icon_ = getUiPart("site.ask");
}

// In "jss=1&page=2&jss=3" the first group takes everything up to the second "jss=", giving
// "jss=1&page=2&jss=0".
void AskImagesContentFeed::forceJss0(std::wstring& url)
{
    // The greedy first group makes the last "jss=" with a digit the one
    // changed; only that digit is.
    static const Regex expression(L"(.*)(jss=\\d)(.*)");
    forceQueryPair(url, expression, L"$1jss=0$3", L"jss=0");
}

bool AskImagesContentFeed::parseResultLink(const std::wstring& link, std::wstring& imageUrl,
                                           std::wstring& sourcePageUrl)
{
    // The engine encodes the whole query, its "?" and "=" included.
    Url::QueryParameters params;
    if (!Url(urlDecode(link)).hasQueryParameters(params, {L"imagesrc", L"desturi"}))
        return false;
    imageUrl = urlDecode(params[L"imagesrc"]);
    sourcePageUrl = urlDecode(params[L"desturi"]);
    return true;
}

// Climbs from the image's parent and returns the first "a" among the direct children of the
// nearest ancestor that has one. The anchor may thus stand beside the image instead of around it.
// Null for a null image or when the root is passed without a find.
boost::shared_ptr<DomNode> AskImagesContentFeed::anchorFor(const boost::shared_ptr<DomNode>& image)
{
    for (boost::shared_ptr<DomNode> ancestor = image ? image->parent() : boost::shared_ptr<DomNode>(); ancestor;
         ancestor = ancestor->parent()) {
        for (const boost::shared_ptr<DomNode>& child : ancestor->children()) {
            if (child && equalsIgnoreCase(child->tagName(), L"a"))
                return child;
        }
    }
    return boost::shared_ptr<DomNode>();
}

std::wstring AskImagesContentFeed::findPagingLink(const boost::shared_ptr<DomDocument>& document,
                                                  const std::wstring& pageUrl, const std::wstring& label)
{
    std::wstring result;
    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        if (containsIgnoreCase(anchor->getAttribute(L"class"), L"L7") && containsIgnoreCase(anchor->text(), label)) {
            // The href is decoded before it is resolved, since an encoded "?" would otherwise
            // count as part of the path. The first matching anchor ends the search.
            result = webUrlOrEmpty(resolveUrl(pageUrl, urlDecode(anchor->getAttribute(L"href"))));
            break;
        }
    }
    forceJss0(result);
    return result;
}

bool AskImagesContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                     std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const boost::shared_ptr<DomNode> anchor = anchorFor(image);
        if (!anchor)
            continue;
        // The link is left encoded here because parseResultLink does the decoding itself.
        const std::wstring link = resolveUrl(pageUrl, anchor->getAttribute(L"href"));
        SiteItem item;
        std::wstring sourcePageUrl;
        if (!parseResultLink(link, item.id, sourcePageUrl) || !isWebUrl(item.id))
            continue;
        const std::wstring src = image->getAttribute(L"src");
        // This tests the source as written, before it is resolved, so it drops only images whose
        // "src" itself contains the excluded host.
        if (containsIgnoreCase(src, AskImagesSiteData::excludedImageHost))
            continue;
        item.title = Url(link).authority;
        item.weblink = webUrlOrEmpty(link);
        item.mimeType = L"image";
        // Resolved, so that a relative source still names its image.
        const std::wstring thumbnail = webUrlOrEmpty(resolveUrl(pageUrl, src));
        if (!thumbnail.empty())
            item.thumbnailUrls = {thumbnail};
        item.hiResContentUrls = {item.id};
        item.contentSource = ContentSourceAskImages;
        // The feed is passed as a weak pointer, which is empty unless a shared pointer owns the
        // feed.
        items.push_back(item.build(weak_from_this()));
    }
    previousUrl = findPagingLink(document, pageUrl, L"Prev");
    nextUrl = findPagingLink(document, pageUrl, L"Next");
    return true;
}

} // namespace tesvara
