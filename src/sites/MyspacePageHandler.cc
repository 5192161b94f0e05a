/*
 * Decides from the query of the link around an image whether it leads to a picture, an album or a
 * member, and opens the matching feed. The three element tests share linkedImageView, which rests
 * on parseMyspaceLink, and createFeedForElement runs them again to choose the address. A picture
 * takes the current page's address and can give a start item, an album takes its link's address,
 * and a member gets an address built from friendid.
 */
#include "sites/MyspacePageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/MyspaceContentFeed.h"
#include "sites/MyspaceSiteData.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

// The view of the image's link, or false when the element is no image or
// its link does not parse.
bool linkedImageView(const PageElement& element, std::wstring& fuseaction, std::wstring& imageid)
{
    // Filled by the parser and dropped here, since the element tests need the view and imageid
    // alone.
    std::wstring friendid, albumid;
    return equalsIgnoreCase(element.tagName(), L"img")
        && parseMyspaceLink(element.href(), fuseaction, friendid, albumid, imageid);
}

} // namespace

bool parseMyspaceLink(const std::wstring& url, std::wstring& fuseaction, std::wstring& friendid,
                      std::wstring& albumid, std::wstring& imageid)
{
    Url::QueryParameters params;
    // The names are asked for in small letters, and the lookups below must spell them the same
    // way. An absent imageid comes out empty, which the picture and album tests rely on.
    if (!Url(url).hasQueryParameters(params, {L"fuseaction", L"friendid"}))
        return false;
    fuseaction = params[L"fuseaction"];
    friendid = params[L"friendid"];
    albumid = params[L"albumid"];
    imageid = params[L"imageid"];
    return true;
}

bool isMyspacePhotoElement(const PageElement& element)
{
    std::wstring fuseaction, imageid;
    // "fuseaction=user.viewImage&friendID=1&imageID=2" passes; the same query without imageID does
    // not.
    return linkedImageView(element, fuseaction, imageid) && containsIgnoreCase(fuseaction, L"viewImage")
        && !imageid.empty();
}

bool isMyspaceAlbumElement(const PageElement& element)
{
    std::wstring fuseaction, imageid;
    // "viewAlbum" must be the whole value, because a containment test would also take
    // "viewAlbums", which belongs to the member test. The empty imageid keeps this test and the
    // picture test from both holding for one link.
    return linkedImageView(element, fuseaction, imageid)
        && (containsIgnoreCase(fuseaction, L"viewPicture") || equalsIgnoreCase(fuseaction, L"viewAlbum"))
        && imageid.empty();
}

bool isMyspaceProfileElement(const PageElement& element)
{
    std::wstring fuseaction, imageid;
    return linkedImageView(element, fuseaction, imageid)
        && (containsIgnoreCase(fuseaction, L"viewProfile") || containsIgnoreCase(fuseaction, L"viewAlbums"));
}

bool myspaceItemIdFromElement(const PageElement& element, std::wstring& key)
{
    // The dot before the extension matches any character, as the site's
    // names have always been matched.
    static const Regex letterInFront(L".*/(\\w_[a-zA-Z0-9]+.\\w{3}).*");
    // Tried when the first form fails: "/01/m_ab12.jpg" gives "m_ab12.jpg" by the first,
    // "/01/ab12_m.jpg" gives "ab12_m.jpg" by this one. The size letter stays in the id, so two
    // sizes of a picture have different ids.
    static const Regex letterBehind(L".*/([a-zA-Z0-9]+_\\w.\\w{3}).*");
    RegexMatch match;
    return (letterInFront.search(element.src(), match) || letterBehind.search(element.src(), match))
        && match.getGroup(1, key);
}

MyspacePageHandler::MyspacePageHandler()
{
    siteLabels_ = {L"myspace", L"myspacecdn"};
}

boost::shared_ptr<ContentFeed> MyspacePageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<MyspaceContentFeed>(url);
}

bool MyspacePageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl())
        && (isMyspacePhotoElement(element) || isMyspaceAlbumElement(element) || isMyspaceProfileElement(element));
}

bool MyspacePageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                              boost::shared_ptr<ContentFeed>& feed,
                                              boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    std::wstring feedUrl;
    const bool fromPage = isMyspacePhotoElement(element);
    if (fromPage)
        feedUrl = page.url();
    if (isMyspaceAlbumElement(element)) {
        feedUrl = element.href();
    } else if (isMyspaceProfileElement(element)) {
        std::wstring fuseaction, friendid, albumid, imageid;
        if (!parseMyspaceLink(element.href(), fuseaction, friendid, albumid, imageid))
            return false;
        // A profile link with friendID=42 gives an address ending in
        // "user.viewPicture&friendID=42"; the link's own view and other ids are dropped.
        feedUrl = std::wstring(L"http://") + MyspaceSiteData::pictureBrowsingHost +
                  L"/index.cfm?fuseaction=user.viewPicture&friendID=" + friendid;
    }
    // An element that fits none of the tests arrives with an empty address and is refused below,
    // before a feed is made.
    feedUrl = webUrlOrEmpty(feedUrl);
    if (feedUrl.empty())
        return false;

    // An album or a member's pictures load their page themselves once items
    // are wanted.
    feed = findOrCreateFeed(page, feedUrl, fromPage);
    // The id comes from the function the feed's parsePage uses, so the two can match. For an album
    // or a member, startItem is left as the caller passed it.
    std::wstring key;
    if (fromPage && myspaceItemIdFromElement(element, key))
        startItem = feed->itemById(key);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
