/*
 * Marks pages with image results as supported and opens feeds for them, either for a whole page or
 * for one chosen image. The methods that take a page or an element test the site label before
 * anything else. Both ways to a feed force the layout on the URL before calling findOrCreateFeed,
 * so that they ask for the same results page by the same layout, and then add the feed to the
 * page.
 */
#include "sites/GoogleImagesPageHandler.h"

#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/GoogleImagesContentFeed.h"
#include "sites/GoogleImagesSiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

GoogleImagesPageHandler::GoogleImagesPageHandler()
{
    siteLabels_ = {L"google"};
}

boost::shared_ptr<ContentFeed> GoogleImagesPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<GoogleImagesContentFeed>(url);
}

void GoogleImagesPageHandler::pageChanged(WebPage& page)
{
    const std::wstring url = page.url();
    if (!passesLabelTest(url))
        return;
    // The host settles the matter without a walk through the document's images.
    if (containsIgnoreCase(url, GoogleImagesSiteData::imageSearchHostLabels)) {
        page.setSupported(true, false);
        return;
    }
    // All images of the document: a tab's live page has no root element to
    // ask, and below the root are all the images there are.
    const boost::shared_ptr<DomDocument> document = page.document();
    if (!document)
        return;
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        // One image that links to a result is enough, so the walk ends at the first.
        if (containsIgnoreCase(PageElement(image, url).href(), L"/imgres?")) {
            page.setSupported(true, false);
            return;
        }
    }
}

bool GoogleImagesPageHandler::isResultImage(const PageElement& element)
{
    if (!equalsIgnoreCase(element.tagName(), L"img")
        || containsIgnoreCase(element.src(), L"images/frame_remove.gif"))
        return false;
    // On a page whose own URL holds "/imgres?", an image counts whatever its link says, as long as
    // it has one; elsewhere the link itself must lead to a result.
    return containsIgnoreCase(element.href(), L"/imgres?")
        || (containsIgnoreCase(element.pageUrl().toString(), L"/imgres?") && !element.href().empty());
}

bool GoogleImagesPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isResultImage(element);
}

bool GoogleImagesPageHandler::feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed)
{
    std::wstring url = page.url();
    if (!passesLabelTest(url))
        return false;
    // The question mark is part of each test, so a page at "/images" without a query gets no feed,
    // and the caller's feed is left as it was.
    if (!containsIgnoreCase(url, L"/images?") && !containsIgnoreCase(url, L"/imgres?")
        && !containsIgnoreCase(url, L"/search?"))
        return false;
    // Only the local copy of the page's URL changes. It is passed twice to findOrCreateFeed, so it
    // must have its final form before that call.
    GoogleImagesContentFeed::forceGbv1(url);
    feed = findOrCreateFeed(page, url, true, url);
    page.addFeed(feed);
    return true;
}

bool GoogleImagesPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                   boost::shared_ptr<ContentFeed>& feed,
                                                   boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    bool ownPage = false;
    // The results may be on this page or another, which ownPage records. An empty address ends the
    // attempt with feed and startItem unchanged.
    std::wstring feedUrl = resultsPageOf(page, element, L"/search?", L"/imgres?", L"prev", ownPage);
    if (feedUrl.empty())
        return false;

    GoogleImagesContentFeed::forceGbv1(feedUrl);
    // A feed on another page loads its first page itself once items are
    // wanted.
    feed = findOrCreateFeed(page, feedUrl, ownPage, feedUrl);
    if (ownPage) {
        Url::QueryParameters hrefParams;
        Url(element.href()).getQueryParameters(hrefParams);
        // Decoded as parseResultLink decodes the item ids, since an encoded address would not
        // match them. A link without "imgurl" gives an empty text, and startItem stays as the
        // caller passed it.
        const std::wstring imageUrl = urlDecode(hrefParams[L"imgurl"]);
        if (!imageUrl.empty())
            startItem = feed->itemById(imageUrl);
    }
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
