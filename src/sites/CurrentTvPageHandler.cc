/*
 * Recognises the video site's thumbnails by image host and link, and opens the matching feed. An
 * item's thumbnail leads to the current page's feed with the stem as key, a person's to the feed
 * of the linked page with no key. The feed's parser uses the same thumbnail test and stem
 * function, so a change to either affects both sides.
 */
#include "sites/CurrentTvPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/CurrentTvContentFeed.h"
#include "sites/CurrentTvSiteData.h"
#include "sites/SiteDiagnostics.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

bool isSiteImage(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img")
        && containsIgnoreCase(element.src(), CurrentTvSiteData::imageHostFragment);
}

} // namespace

bool isCurrentTvItemThumbnail(const PageElement& element)
{
    return isSiteImage(element) && containsIgnoreCase(element.href(), L"/items/");
}

bool isCurrentTvPeopleThumbnail(const PageElement& element)
{
    return isSiteImage(element) && containsIgnoreCase(element.href(), L"/people/");
}

bool currentTvStemFromElement(const PageElement& element, std::wstring& stem)
{
    SiteDiagnostics::write("extract stem on %s\n", element.src());
    // The greedy stem takes a size suffix directly before ".jpg" too.
    static const Regex expression(L".*?/images/([\\w/-]+)(_\\d+x\\d+)?.jpg");
    if (!expression.searchGroup(element.src(), 1, stem)) {
        SiteDiagnostics::write("fail!\n");
        return false;
    }
    SiteDiagnostics::write("success!\n");
    return true;
}

CurrentTvPageHandler::CurrentTvPageHandler()
{
    siteLabels_ = {L"current"};
}

boost::shared_ptr<ContentFeed> CurrentTvPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<CurrentTvContentFeed>(url);
}

bool CurrentTvPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl())
        && (isCurrentTvItemThumbnail(element) || isCurrentTvPeopleThumbnail(element));
}

bool CurrentTvPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                boost::shared_ptr<ContentFeed>& feed,
                                                boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    // Tested first, so a link holding both "/items/" and "/people/" counts as an item.
    if (isCurrentTvItemThumbnail(element)) {
        std::wstring stem;
        // The result is not checked: when the source has no stem, the feed is still opened, with
        // an empty key.
        currentTvStemFromElement(element, stem);
        return openFeed(page, page.url(), true, stem, feed, startItem);
    }
    // A person's feed loads its first page itself once items are wanted.
    if (isCurrentTvPeopleThumbnail(element))
        return openFeed(page, webUrlOrEmpty(element.href()), false, std::wstring(), feed, startItem);
    return false;
}

} // namespace tesvara
