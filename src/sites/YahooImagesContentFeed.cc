/*
 * Turns a result page into items whose id is the full-size image's URL, and finds the neighbouring
 * pages. For an image, parsePage goes through fullSizeUrlOf, which unwraps the redirect around the
 * link and then has parseResultLink read the image's address from the query. The pager's links go
 * through the same unwrapping before they are resolved. The link helpers are static and keep no
 * state, so the page handler calls them too and looks up its start item by the same id.
 */
#include "sites/YahooImagesContentFeed.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"
#include "sites/YahooImagesPageHandler.h"

namespace tesvara {

namespace {

// "scheme://" at the start of the text.
bool startsWithScheme(const std::wstring& url)
{
    static const Regex expression(L"[A-Za-z][A-Za-z0-9+.\\-]*://.*");
    return expression.test(url);
}

} // namespace

YahooImagesContentFeed::YahooImagesContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceYahooImages, url)
{
    icon_ = getUiPart("site.yahoo");
}

bool YahooImagesContentFeed::unwrapRedirectLink(std::wstring& link)
{
    static const Regex expression(L".*?/\\*\\*(.+)$");
    RegexMatch match;
    std::wstring target;
    if (!expression.search(link, match) || !match.getGroup(1, target))
        return false;
    link = urlDecode(target);
    return true;
}

void YahooImagesContentFeed::forceJs0(std::wstring& url)
{
    static const Regex expression(L"(.*)(js=\\d)(.*)");
    forceQueryPair(url, expression, L"$1js=0$3", L"js=0");
}

bool YahooImagesContentFeed::parseResultLink(const std::wstring& link, std::wstring& imageUrl,
                                             std::wstring& sourcePageUrl, std::wstring& backUrl)
{
    Url::QueryParameters params;
    if (!Url(link).hasQueryParameters(params, {L"imgurl", L"rurl", L"back"}))
        return false;
    // The engine writes the image's address without its scheme; one that
    // has a scheme keeps it rather than getting a second.
    const std::wstring image = urlDecode(params[L"imgurl"]);
    imageUrl = startsWithScheme(image) ? image : L"http://" + image;
    sourcePageUrl = urlDecode(params[L"rurl"]);
    backUrl = urlDecode(params[L"back"]);
    return true;
}

bool YahooImagesContentFeed::fullSizeUrlOf(const PageElement& element, std::wstring& imageUrl)
{
    std::wstring link = element.href();
    // The result is not needed: a link that is no redirect stays as it is and is parsed directly.
    unwrapRedirectLink(link);
    std::wstring image, sourcePage, back;
    if (!parseResultLink(link, image, sourcePage, back))
        return false;
    imageUrl = image;
    return true;
}

bool YahooImagesContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                       std::wstring& previousUrl, std::wstring& nextUrl,
                                       std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();

    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        // The order counts: fullSizeUrlOf fills item.id, which isWebUrl then checks.
        if (!YahooImagesPageHandler::isResultImage(element) || !fullSizeUrlOf(element, item.id)
            || !isWebUrl(item.id))
            continue;
        item.title = Url(item.id).authority;
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        // An image without a web source still becomes an item, only without a thumbnail.
        if (isWebUrl(element.src()))
            item.thumbnailUrls = {element.src()};
        item.hiResContentUrls = {item.id};
        item.contentType = 1;
        item.contentSource = ContentSourceYahooImages;
        items.push_back(item.build(weak_from_this()));
    }

    // A later pager span overwrites what an earlier one set.
    for (const boost::shared_ptr<DomNode>& span : document->getElementsByTagName(L"span")) {
        const boost::shared_ptr<DomNode> parent = span->parent();
        if (!parent || !equalsIgnoreCase(parent->tagName(), L"a") || !parent->hasAttribute(L"href"))
            continue;
        const std::wstring text = span->text();
        if (text != L"Next" && text != L"Prev")
            continue;
        std::wstring link = parent->getAttribute(L"href");
        unwrapRedirectLink(link);
        std::wstring url = webUrlOrEmpty(resolveUrl(base, trimWhitespace(link)));
        // appendQueryPair does not check for an empty URL, so a link that was rejected must bypass
        // it to stay empty.
        if (!url.empty())
            appendQueryPair(url, L"js=0");
        (text == L"Next" ? nextUrl : previousUrl) = url;
    }
    return true;
}

} // namespace tesvara
