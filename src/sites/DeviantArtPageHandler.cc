/*
 * Decides which feed an image on the art community's pages opens, and derives artwork ids from
 * thumbnail sources. Thumbnails are tested before linked images, so an image that is both is
 * treated as a thumbnail. Only a feed made from the current page can give a start item; a
 * gallery's full view and a linked host's gallery open without one. The content feed uses the same
 * thumbnail test and id function.
 */
#include "sites/DeviantArtPageHandler.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/DeviantArtContentFeed.h"
#include "sites/DeviantArtSiteData.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

// Used both as the label pages are tested for and as the site name a link's host must have.
const wchar_t* const kSiteLabel = L"deviantart";

} // namespace

bool isDeviantArtThumbnailElement(const PageElement& element)
{
    return startsWith(element.src(), L"http://tn") || startsWith(element.src(), L"http://fc");
}

bool isDeviantArtLinkedImageElement(const PageElement& element)
{
    // The domain anywhere after "http://", its dots matching any character;
    // the link's own host must be the site's as well, so that a foreign link
    // naming the site in its query is no link to the site.
    static const Regex siteHost(std::wstring(L".*http://.*?.") + DeviantArtSiteData::domain + L"/?.*");
    return equalsIgnoreCase(element.tagName(), L"img") && siteHost.test(element.href())
        && equalsIgnoreCase(Url(element.href()).getSiteName(), kSiteLabel);
}

bool deviantArtItemIdFromElement(const PageElement& element, std::wstring& id)
{
    static const std::wstring server = L".*http://tn\\d+-\\d+[^\"/]*\\." + hostPattern(DeviantArtSiteData::domain);
    // The number with its optional "W" is matched but left out of the id: the path
    // "/fs12/300W/i/a.jpg" gives "fs12/i/a.jpg". The group numbers read below hold only while
    // hostPattern adds no capturing group.
    static const Regex fsFolder(server + L"/(fs\\d+)/(\\d+)W?/([^\"]+).*");
    // Here the number comes before the folder, which may carry the site's domain:
    // "/300W/images3/i/a.jpg" gives "images3/i/a.jpg", and a domain after "images3" is dropped.
    static const Regex imagesFolder(server + L"/(\\d+)W?/(images\\d+)(\\." +
                                    hostPattern(DeviantArtSiteData::domain) + L")?/([^\"]+).*");
    RegexMatch match;
    std::wstring folder, path;
    if (fsFolder.search(element.src(), match) && match.getGroup(1, folder) && match.getGroup(3, path)) {
        id = folder + L"/" + path;
        return true;
    }
    if (imagesFolder.search(element.src(), match) && match.getGroup(2, folder) && match.getGroup(4, path)) {
        id = folder + L"/" + path;
        return true;
    }
    return false;
}

DeviantArtPageHandler::DeviantArtPageHandler()
{
    siteLabels_ = {kSiteLabel};
}

boost::shared_ptr<ContentFeed> DeviantArtPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<DeviantArtContentFeed>(url);
}

bool DeviantArtPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl())
        && (isDeviantArtThumbnailElement(element) || isDeviantArtLinkedImageElement(element));
}

bool DeviantArtPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                 boost::shared_ptr<ContentFeed>& feed,
                                                 boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    std::wstring feedUrl;
    bool fromPage = false;
    if (isDeviantArtThumbnailElement(element)) {
        static const Regex galleryPage(L"(.*/gallery)/?");
        RegexMatch match;
        // The group leaves out the closing slash, so pages ending in "/gallery" and "/gallery/"
        // both lead to "/gallery/v1/".
        if (galleryPage.search(page.url(), match) && match.getGroup(1, feedUrl)) {
            feedUrl += L"/v1/";
        } else {
            feedUrl = page.url();
            fromPage = true;
        }
    } else if (isDeviantArtLinkedImageElement(element)) {
        // The path starts at the root, so the gallery is that of the linked host, whatever page
        // the link names there.
        feedUrl = resolveUrl(element.href(), L"/gallery/v1/");
    }
    feedUrl = webUrlOrEmpty(feedUrl);
    if (feedUrl.empty())
        return false;

    // A gallery loads its pages itself once items are wanted.
    feed = findOrCreateFeed(page, feedUrl, fromPage);
    std::wstring id;
    // The lookup needs the feed obtained above. If no id can be read, `startItem` keeps the
    // caller's value and the feed is still added.
    if (fromPage && deviantArtItemIdFromElement(element, id))
        startItem = feed->itemById(id);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
