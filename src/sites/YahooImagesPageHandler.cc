/*
 * Decides which images of the search engine's pages open a feed, and gets that feed.
 * canHandleElement and isResultImage make the choice; createFeedForElement then finds the results
 * page, switches its URL to the script-free layout and asks for the feed on it. Link parsing is
 * left to YahooImagesContentFeed, so handler and feed read a link alike.
 */
#include "sites/YahooImagesPageHandler.h"

#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/YahooImagesContentFeed.h"
#include "sites/YahooImagesSiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

YahooImagesPageHandler::YahooImagesPageHandler()
{
    siteLabels_ = {L"yahoo"};
}

boost::shared_ptr<ContentFeed> YahooImagesPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<YahooImagesContentFeed>(url);
}

void YahooImagesPageHandler::pageChanged(WebPage& page)
{
    const std::wstring url = page.url();
    if (passesLabelTest(url) && containsIgnoreCase(url, YahooImagesSiteData::imageSearchHostLabels))
        page.setSupported(true, false);
}

bool YahooImagesPageHandler::isResultImage(const PageElement& element)
{
    std::wstring link = element.href();
    YahooImagesContentFeed::unwrapRedirectLink(link);
    if (!equalsIgnoreCase(element.tagName(), L"img"))
        return false;
    // Either the link itself leads to a view page, or the image sits on one and has some link.
    return containsIgnoreCase(Url(link).path, L"images/view")
        || (containsIgnoreCase(element.pageUrl().toString(), L"images/view") && !link.empty());
}

bool YahooImagesPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isResultImage(element);
}

bool YahooImagesPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                  boost::shared_ptr<ContentFeed>& feed,
                                                  boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    bool ownPage = false;
    std::wstring feedUrl = resultsPageOf(page, element, L"/search?", L"/view?", L"back", ownPage);
    if (feedUrl.empty())
        return false;

    // This has to come before findOrCreateFeed, so that the feed is asked for under the URL with
    // "js=0".
    YahooImagesContentFeed::forceJs0(feedUrl);
    // The page's own results are read as the page at its own URL; a feed on
    // another page loads its first page itself once items are wanted.
    feed = findOrCreateFeed(page, feedUrl, ownPage);
    std::wstring imageUrl;
    // Items are keyed by the full-size URL, as parsePage sets it. For a feed on another page
    // startItem is left alone.
    if (ownPage && YahooImagesContentFeed::fullSizeUrlOf(element, imageUrl))
        startItem = feed->itemById(imageUrl);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
