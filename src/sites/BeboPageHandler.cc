/*
 * Sorts the social site's images by their links into photos, album covers and profile pictures,
 * and opens a feed for each kind. All three tests first require that splitBeboImageUrl can take
 * the source apart, and the same split supplies the photo's key. createFeedForElement tries photo,
 * then album, then profile, so the first match decides the feed's URL.
 */
#include "sites/BeboPageHandler.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/BeboContentFeed.h"
#include "sites/BeboSiteData.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

bool splitsAsSiteImage(const PageElement& element)
{
    std::wstring root, size, rest;
    return splitBeboImageUrl(element.src(), root, size, rest);
}

} // namespace

bool splitBeboImageUrl(const std::wstring& url, std::wstring& root, std::wstring& size, std::wstring& rest)
{
    // Found anywhere in the URL; the rest is the shortest text before the
    // letters that end the file name, so letters ending its number go too.
    static const Regex expression(L".*?(http://" + std::wstring(BeboSiteData::imageServerPattern) +
                                  L"/.*?)/(small|medium|mediuml|large)/(.*?)([[:alpha:]]+)\\.jpg.*");
    RegexMatch match;
    std::wstring foundRoot, foundSize, foundRest;
    // The groups go into locals first, so that a failure leaves the caller's strings as they were.
    if (!expression.search(url, match) || !match.getGroup(1, foundRoot) || !match.getGroup(2, foundSize)
        || !match.getGroup(3, foundRest))
        return false;
    root = foundRoot;
    size = foundSize;
    rest = foundRest;
    return true;
}

bool isBeboPhotoElement(const PageElement& element)
{
    // "PhotoAlbumID" does not contain "PhotoID", so the second test is not met by the first; the
    // album test below relies on this too.
    return splitsAsSiteImage(element) && containsIgnoreCase(element.href(), L"PhotoAlbumID")
        && containsIgnoreCase(element.href(), L"PhotoID");
}

bool isBeboAlbumElement(const PageElement& element)
{
    return splitsAsSiteImage(element) && containsIgnoreCase(element.href(), L"PhotoAlbumID")
        && !containsIgnoreCase(element.href(), L"PhotoID");
}

bool isBeboProfileElement(const PageElement& element)
{
    return splitsAsSiteImage(element) && containsIgnoreCase(element.href(), L"Profile.jsp");
}

bool beboItemIdFromElement(const PageElement& element, std::wstring& key)
{
    std::wstring root, size;
    return splitBeboImageUrl(element.src(), root, size, key);
}

BeboPageHandler::BeboPageHandler()
{
    siteLabels_ = {L"bebo"};
}

boost::shared_ptr<ContentFeed> BeboPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<BeboContentFeed>(url);
}

bool BeboPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl())
        && (isBeboPhotoElement(element) || isBeboAlbumElement(element) || isBeboProfileElement(element));
}

bool BeboPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                           boost::shared_ptr<ContentFeed>& feed,
                                           boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    const bool fromPage = isBeboPhotoElement(element);
    std::wstring feedUrl;
    if (fromPage) {
        feedUrl = page.url();
    } else if (isBeboAlbumElement(element)) {
        feedUrl = webUrlOrEmpty(element.href());
    } else if (isBeboProfileElement(element)) {
        Url::QueryParameters params;
        // Without a member id there is no album address to build, and the call ends with `feed`
        // unset.
        if (!Url(element.href()).hasQueryParameters(params, {L"memberid"}))
            return false;
        feedUrl = webUrlOrEmpty(
            resolveUrl(element.href(), L"/PhotoAlbums.jsp?ProfilePhoto=Y&MemberID=" + params[L"memberid"]));
    }
    std::wstring key;
    if (fromPage)
        beboItemIdFromElement(element, key);
    return openFeed(page, feedUrl, fromPage, key, feed, startItem);
}

} // namespace tesvara
