/*
 * Decides which images of the site can be launched and which feed each one opens. Three element
 * tests tell photo, album and profile links apart by their href, and both handler methods rely on
 * them. A photo keeps the current page as its feed and passes on its number as the start item,
 * while an album or profile leads to another page. Hi5ContentFeed uses the same photo test and
 * number, so its item ids match the number taken here.
 */
#include "sites/Hi5PageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/Hi5ContentFeed.h"
#include "sites/Hi5SiteData.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

bool isImage(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img");
}

// The member number of a "/friend/<number>-..." link.
const Regex& friendLink()
{
    // Shared by the profile test and the feed address, so both read the member number by the same
    // rule.
    static const Regex expression(L".*/friend/(\\d+)-.*");
    return expression;
}

} // namespace

bool isHi5PhotoElement(const PageElement& element)
{
    return containsIgnoreCase(element.href(), L"displayPhotoUser") && isImage(element);
}

bool isHi5AlbumElement(const PageElement& element)
{
    return containsIgnoreCase(element.href(), L"displayUserAlbum") && isImage(element);
}

bool isHi5ProfileElement(const PageElement& element)
{
    return friendLink().test(element.href()) && isImage(element) && endsWith(element.href(), L"--Profile-html");
}

bool hi5ItemIdFromElement(const PageElement& element, std::wstring& number)
{
    // For "/12.img.thumb.jpg" group 1 is "12". The size word stays outside the group, so the
    // thumb, small and medium names of a photo give one number.
    static const Regex expression(L".*/(\\d+)([\\w\\.]+.jpg)");
    RegexMatch match;
    return expression.search(element.src(), match) && match.getGroup(1, number);
}

Hi5PageHandler::Hi5PageHandler()
{
    siteLabels_ = {L"hi5"};
}

boost::shared_ptr<ContentFeed> Hi5PageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<Hi5ContentFeed>(url);
}

bool Hi5PageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl())
        && (isHi5PhotoElement(element) || isHi5AlbumElement(element) || isHi5ProfileElement(element));
}

bool Hi5PageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                          boost::shared_ptr<ContentFeed>& feed,
                                          boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    const bool fromPage = isHi5PhotoElement(element);
    std::wstring feedUrl;
    if (fromPage)
        feedUrl = page.url();
    if (isHi5AlbumElement(element)) {
        feedUrl = webUrlOrEmpty(element.href());
    } else if (isHi5ProfileElement(element)) {
        RegexMatch match;
        std::wstring member;
        if (!friendLink().search(element.href(), match) || !match.getGroup(1, member))
            return false;
        // A link with "/friend/123-x--Profile-html" ends up as "ownerId=123". The std::wstring
        // comes first because two character pointers cannot be added.
        feedUrl = std::wstring(L"http://") + Hi5SiteData::mainHost + L"/friend/photos/displayUserAlbum.do?ownerId=" +
                  member;
    }
    // Stays empty for albums and profiles, and for a photo whose src has no number; the feed is
    // still asked for then.
    std::wstring number;
    if (fromPage)
        hi5ItemIdFromElement(element, number);
    return openFeed(page, feedUrl, fromPage, number, feed, startItem);
}

} // namespace tesvara
