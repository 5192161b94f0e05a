/*
 * Tells the site's picture files from other images and opens the page's feed at the given picture.
 * isPhotobucketImage judges by the source address alone, and photobucketImagePath turns that
 * address into the id. PhotobucketContentFeed builds its items with the same two functions, so a
 * change to either affects both the start item and the feed.
 */
#include "sites/PhotobucketPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/PhotobucketContentFeed.h"
#include "sites/PhotobucketSiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

bool isPhotobucketImage(const PageElement& element)
{
    const std::wstring& src = element.src();
    if (!containsIgnoreCase(src, L"photobucket.")
        || startsWithIgnoreCase(src, std::wstring(L"http://") + PhotobucketSiteData::staticAssetHost)
        || startsWithIgnoreCase(src, std::wstring(L"http://") + PhotobucketSiteData::picturePageHost))
        return false;
    // The ending must close the address: "cat.JPG" passes, "cat.jpg?x=1" does not, and neither
    // does "cat.jpeg", which is not in the list.
    for (const wchar_t* ending : {L".jpg", L".bmp", L".gif", L".png", L".tif", L".tiff"}) {
        if (endsWithIgnoreCase(src, ending))
            return true;
    }
    return false;
}

bool photobucketImagePath(const PageElement& element, std::wstring& path)
{
    static const Regex expression(L"http://.*?photobucket.*?/(.*)");
    RegexMatch match;
    return expression.search(element.src(), match) && match.getGroup(1, path);
}

PhotobucketPageHandler::PhotobucketPageHandler()
{
    siteLabels_ = {L"photobucket"};
}

boost::shared_ptr<ContentFeed> PhotobucketPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<PhotobucketContentFeed>(url);
}

bool PhotobucketPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isPhotobucketImage(element);
}

bool PhotobucketPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                  boost::shared_ptr<ContentFeed>& feed,
                                                  boost::shared_ptr<ContentItem>& startItem)
{
    // feedForPage stands last because it fills feed; an element refused by the tests before it
    // leaves feed as it was.
    if (!passesLabelTest(element.pageUrl()) || !isPhotobucketImage(element) || !feedForPage(page, feed))
        return false;
    std::wstring path;
    // Without a path the feed is still added to the page, and startItem stays as the caller passed
    // it.
    if (photobucketImagePath(element, path))
        startItem = feed->itemById(path);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
