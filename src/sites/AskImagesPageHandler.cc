/*
 * Links the picture search site's pages to AskImagesContentFeed. A page is marked supported from
 * its URL alone, and canHandleElement accepts an element only when its page passes the label test
 * and isResultImage agrees. createFeedForElement repeats just the label test, then works out the
 * results page, forces the script-free layout and opens the feed there. An image key goes along
 * only for results taken from the page itself.
 */
#include "sites/AskImagesPageHandler.h"

#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/AskImagesContentFeed.h"

#include <boost/make_shared.hpp>

namespace tesvara {

AskImagesPageHandler::AskImagesPageHandler()
{
    siteLabels_ = {L"ask"};
}

boost::shared_ptr<ContentFeed> AskImagesPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<AskImagesContentFeed>(url);
}

void AskImagesPageHandler::pageChanged(WebPage& page)
{
    const std::wstring url = page.url();
    if (passesLabelTest(url) && (containsIgnoreCase(url, L"/pictures?") || containsIgnoreCase(url, L"/fr?")))
        page.setSupported(true, false);
}

bool AskImagesPageHandler::isResultImage(const PageElement& element)
{
    if (!equalsIgnoreCase(element.tagName(), L"img"))
        return false;
    // On a frame page the link's target does not matter, only that there is one; elsewhere the
    // link itself must lead to a frame page.
    return containsIgnoreCase(element.href(), L"/fr?")
        || (containsIgnoreCase(element.pageUrl().toString(), L"/fr?") && !element.href().empty());
}

bool AskImagesPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isResultImage(element);
}

bool AskImagesPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                boost::shared_ptr<ContentFeed>& feed,
                                                boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    // A frame link's "ftburi" may be relative; it is resolved against the
    // page, since the paging base could not load it otherwise.
    bool ownPage = false;
    std::wstring feedUrl = resultsPageOf(page, element, L"/web?", L"/fr?", L"ftburi", ownPage);
    AskImagesContentFeed::forceJss0(feedUrl);
    // The page's own results are read as the page at its own URL.
    std::wstring imageUrl;
    // The key is the full-size image's address, taken from the link and not from the thumbnail's
    // source. For another results page it stays empty.
    if (ownPage) {
        Url::QueryParameters hrefParams;
        Url(element.href()).getQueryParameters(hrefParams);
        imageUrl = urlDecode(hrefParams[L"imagesrc"]);
    }
    return openFeed(page, feedUrl, ownPage, imageUrl, feed, startItem);
}

} // namespace tesvara
