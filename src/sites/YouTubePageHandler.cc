/*
 * Sorts the site's thumbnails into videos, playlists and members by their link, and opens the
 * matching feed. createFeedForElement uses these tests to choose the feed URL: the current page
 * for a video, the link itself for a playlist, a built address for a member. Only a video also
 * gets a start item, found by the id youTubeVideoIdFromElement reads, which is the id the feed's
 * parsePage stores.
 */
#include "sites/YouTubePageHandler.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/SiteUrl.h"
#include "sites/YouTubeContentFeed.h"
#include "sites/YouTubeSiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

bool isSiteThumbnail(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img")
        && containsIgnoreCase(element.src(), YouTubeSiteData::imageHostFragment)
        && (endsWithIgnoreCase(element.src(), L"default.jpg") || endsWithIgnoreCase(element.src(), L"0.jpg"));
}

bool linksToUser(const PageElement& element)
{
    return containsIgnoreCase(element.href(), L"/user/");
}

bool linksToPlaylist(const PageElement& element)
{
    return containsIgnoreCase(element.href(), L"/view_play_list");
}

} // namespace

bool isYouTubeVideoThumbnail(const PageElement& element)
{
    return isSiteThumbnail(element) && !linksToUser(element) && !linksToPlaylist(element);
}

bool isYouTubePlaylistThumbnail(const PageElement& element)
{
    return isSiteThumbnail(element) && !linksToUser(element) && linksToPlaylist(element);
}

bool isYouTubeUserThumbnail(const PageElement& element)
{
    return isSiteThumbnail(element) && linksToUser(element) && !linksToPlaylist(element);
}

bool youTubeVideoIdFromElement(const PageElement& element, std::wstring& id)
{
    // The dot before "jpg" matches any character, as the site's names have
    // always been matched.
    static const Regex expression(L".*?/([_\\-\\w\\d]+)/default.jpg");
    // From "/vi/abc/default.jpg" this gives "abc": the group cannot contain a slash, so it is the
    // folder just before the file name.
    return expression.searchGroup(element.src(), 1, id);
}

YouTubePageHandler::YouTubePageHandler()
{
    siteLabels_ = {L"youtube"};
}

boost::shared_ptr<ContentFeed> YouTubePageHandler::createSiteFeed(const std::wstring& url) const
{
    // The feed's secondPass calls shared_from_this, which needs the feed to be owned by a shared
    // pointer.
    return boost::make_shared<YouTubeContentFeed>(url);
}

bool YouTubePageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl())
        && (isYouTubeVideoThumbnail(element) || isYouTubePlaylistThumbnail(element)
            || isYouTubeUserThumbnail(element));
}

bool YouTubePageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                              boost::shared_ptr<ContentFeed>& feed,
                                              boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    // Kept because it decides three things: the feed's URL, whether the feed is the page's own,
    // and whether a start item is looked up.
    const bool videoOfPage = isYouTubeVideoThumbnail(element);
    std::wstring feedUrl;
    if (videoOfPage) {
        feedUrl = page.url();
    } else if (isYouTubePlaylistThumbnail(element)) {
        feedUrl = webUrlOrEmpty(element.href());
    } else if (isYouTubeUserThumbnail(element)) {
        // The greedy prefix makes the last "/user/" with a name count; a
        // link without a name gives an empty one.
        static const Regex expression(L".*/user/([\\w_]+)");
        RegexMatch match;
        std::wstring user;
        if (expression.search(element.href(), match))
            match.getGroup(1, user);
        // A link ending in "/user/abc?x=1" gives "/profile_videos?user=abc" on the page's host, as
        // the name stops at the question mark.
        feedUrl = resolveUrl(page.url(), L"/profile_videos?user=") + user;
    }
    // The URL is empty for an element of none of the three kinds and for a playlist link that is
    // no web address; feed and startItem are untouched then.
    if (feedUrl.empty())
        return false;

    // A playlist's or member's feed loads its first page itself once items
    // are wanted.
    feed = findOrCreateFeed(page, feedUrl, videoOfPage);
    std::wstring id;
    if (videoOfPage && youTubeVideoIdFromElement(element, id))
        startItem = feed->itemById(id);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
