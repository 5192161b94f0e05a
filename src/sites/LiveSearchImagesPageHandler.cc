/*
 * Marks the engine's image result pages as supported and opens a clicked thumbnail in the feed of
 * its page. Thumbnails are recognised by their src alone. The part of the src from
 * "thumbnail.aspx" on is the key by which LiveSearchImagesContentFeed stores its items, and by
 * which the start item is found here.
 */
#include "sites/LiveSearchImagesPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/LiveSearchImagesContentFeed.h"
#include "sites/LiveSearchImagesSiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

LiveSearchImagesPageHandler::LiveSearchImagesPageHandler()
{
    siteLabels_ = {L"live", L"msn"};
}

boost::shared_ptr<ContentFeed> LiveSearchImagesPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<LiveSearchImagesContentFeed>(url);
}

void LiveSearchImagesPageHandler::pageChanged(WebPage& page)
{
    const std::wstring url = page.url();
    if (passesLabelTest(url) && containsIgnoreCase(url, L"/images/results.aspx?"))
        page.setSupported(true, false);
}

bool LiveSearchImagesPageHandler::isResultImage(const PageElement& element)
{
    return containsIgnoreCase(element.src(), LiveSearchImagesSiteData::thumbnailHostLabels)
        && containsIgnoreCase(element.src(), L"/thumbnail.aspx");
}

bool LiveSearchImagesPageHandler::thumbnailKey(const PageElement& element, std::wstring& key)
{
    // The greedy start makes the key begin after the last such slash.
    static const Regex expression(L".*/(thumbnail.aspx.*)");
    RegexMatch match;
    return expression.search(element.src(), match) && match.getGroup(1, key);
}

bool LiveSearchImagesPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isResultImage(element);
}

bool LiveSearchImagesPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                       boost::shared_ptr<ContentFeed>& feed,
                                                       boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()) || !isResultImage(element))
        return false;
    // The feed must be there before the lookup below, which reads its items.
    if (!feedForPage(page, feed))
        return false;
    std::wstring key;
    // Without a key the feed still opens, and startItem is left as it was passed in.
    if (thumbnailKey(element, key))
        startItem = feed->itemById(key);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
