#include "sites/AolImagesPageHandler.h"

#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/AolImagesContentFeed.h"
#include "sites/AolImagesSiteData.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

namespace tesvara {

AolImagesPageHandler::AolImagesPageHandler()
{
    siteLabels_ = {L"aol"};
}

boost::shared_ptr<ContentFeed> AolImagesPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<AolImagesContentFeed>(url);
}

void AolImagesPageHandler::pageChanged(WebPage& page)
{
    const std::wstring url = page.url();
    if (passesLabelTest(url) && (containsIgnoreCase(url, L"/imageDetails?") || containsIgnoreCase(url, L"/aol/image?")))
        page.setSupported(true, false);
}

bool AolImagesPageHandler::isResultImage(const PageElement& element)
{
    const std::wstring pageUrl = element.pageUrl().toString();
    return containsIgnoreCase(pageUrl, AolImagesSiteData::searchHostLabels)
        && containsIgnoreCase(pageUrl, L"/aol/image") && equalsIgnoreCase(element.tagName(), L"img")
        && containsIgnoreCase(element.href(), L"src=image");
}

bool AolImagesPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isResultImage(element);
}

std::wstring AolImagesPageHandler::searchFeedUrl(const std::wstring& pageUrl)
{
    Url url(pageUrl);
    Url::QueryParameters params;
    if (!url.hasQueryParameters(params, {L"query"}))
        return std::wstring();
    // The query's escapes are kept as the page wrote them.
    std::wstring query = L"q=" + params[L"query"];
    if (!params[L"imgsz"].empty())
        query += L"&imgsz=" + params[L"imgsz"];
    query += L"&gbv=1";
    url.path = L"/aol/image";
    url.query = query;
    url.flags |= Url::HasPath | Url::HasQuery;
    return url.toString();
}

bool AolImagesPageHandler::feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed)
{
    const std::wstring url = page.url();
    const std::wstring feedUrl = searchFeedUrl(url);
    if (!passesLabelTest(url) || feedUrl.empty())
        return false;
    feed = findOrCreateFeed(page, feedUrl, true, url);
    page.addFeed(feed);
    return true;
}

bool AolImagesPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                boost::shared_ptr<ContentFeed>& feed,
                                                boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    const std::wstring pageUrl = page.url();
    Url::QueryParameters hrefParams, pageParams;
    Url(element.href()).getQueryParameters(hrefParams);
    Url(pageUrl).getQueryParameters(pageParams);

    // On an image's detail page, the results of its query; the query is
    // encoded again, since a space, "&" or "#" in it would break the URL.
    const bool ownPage = !(containsIgnoreCase(pageUrl, L"/imageDetails?") && !pageParams[L"query"].empty());
    const std::wstring feedUrl =
        ownPage ? pageUrl
                : webUrlOrEmpty(resolveUrl(pageUrl, L"/aol/image?query=" + urlEncode(urlDecode(pageParams[L"query"]))));
    if (feedUrl.empty())
        return false;

    // The results page's own feed is keyed by the page URL, not by the
    // canonical URL of feedForPage: a page can hold both.
    feed = findOrCreateFeed(page, feedUrl, ownPage);
    if (ownPage) {
        const std::wstring imageUrl = urlDecode(hrefParams[L"imgurl"]);
        if (!imageUrl.empty())
            startItem = feed->itemById(imageUrl);
        // Result links carry the image as "img", which is what items are
        // keyed by.
        std::wstring image, thumbnail, sourcePage;
        if (!startItem && AolImagesContentFeed::parseResultLink(element.href(), image, thumbnail, sourcePage))
            startItem = feed->itemById(image);
    }
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
