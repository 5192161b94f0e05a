/*
 * Decides which images open a feed, and on which URL. Photos and profile pictures share the folder
 * test on their source and differ in where they link. For a photo, createFeedForElement takes the
 * page's own URL; for a profile picture it builds the address of the member's photo pages from the
 * number in the link. The rest is left to openFeed.
 */
#include "sites/FriendsterPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/FriendsterContentFeed.h"
#include "sites/FriendsterSiteData.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

bool isPhotoFolderImage(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img") && containsIgnoreCase(element.src(), L"/photos/");
}

// "http://" and the profile host without its top-level label.
std::wstring profileHostPrefix()
{
    const std::wstring host = FriendsterSiteData::profileHost;
    return L"http://" + host.substr(0, host.rfind(L'.'));
}

} // namespace

bool isFriendsterPhotoElement(const PageElement& element)
{
    return isPhotoFolderImage(element) && containsIgnoreCase(element.href(), L"/photos/");
}

bool isFriendsterProfileElement(const PageElement& element)
{
    return isPhotoFolderImage(element) && containsIgnoreCase(element.href(), profileHostPrefix());
}

// The first group is lazy and so leaves a size letter to the optional class: sources ending in
// "/7m.jpg" and "/7.jpg" both give a stem ending in "/7".
bool friendsterItemIdFromElement(const PageElement& element, std::wstring& stem)
{
    // The dot before "jpg" matches any character, as the site's names have
    // always been matched.
    static const Regex expression(L"(.*?)[stml]?.jpg");
    RegexMatch match;
    return expression.search(element.src(), match) && match.getGroup(1, stem);
}

FriendsterPageHandler::FriendsterPageHandler()
{
    siteLabels_ = {L"friendster"};
}

boost::shared_ptr<ContentFeed> FriendsterPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<FriendsterContentFeed>(url);
}

bool FriendsterPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl())
        && (isFriendsterPhotoElement(element) || isFriendsterProfileElement(element));
}

bool FriendsterPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                 boost::shared_ptr<ContentFeed>& feed,
                                                 boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    // The photo test comes first, so an image whose link satisfies both tests is treated as a
    // photo.
    const bool fromPage = isFriendsterPhotoElement(element);
    // Stays empty when the element is no photo and either the caller already passed a feed or it
    // is no profile picture; openFeed then gets the empty address.
    std::wstring feedUrl;
    if (fromPage) {
        feedUrl = page.url();
    } else if (!feed && isFriendsterProfileElement(element)) {
        // The profile host stands in the expression as it is written: its
        // dots match any character.
        static const Regex personNumber(L".*" + std::wstring(FriendsterSiteData::profileHost) + L"/(\\d+)");
        RegexMatch match;
        std::wstring person;
        if (!personNumber.search(element.href(), match) || !match.getGroup(1, person))
            return false;
        // For member 123 the path is "/photos/123/0". FriendsterContentFeed reads that as page 0,
        // so a link to page 1 counts as forward.
        feedUrl = std::wstring(L"http://") + FriendsterSiteData::mainHost + L"/photos/" + person + L"/0";
    }
    std::wstring stem;
    // The feed makes its item ids with the same function, so the stem can name the start item; the
    // two must stay in step. For a profile picture it stays empty.
    if (fromPage)
        friendsterItemIdFromElement(element, stem);
    return openFeed(page, feedUrl, fromPage, stem, feed, startItem);
}

} // namespace tesvara
