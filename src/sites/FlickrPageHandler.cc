/*
 * Sorts the photo site's images into photos, set thumbnails and member icons, and opens the feed
 * that belongs to each. The tests work on the element's source and link; the video test also looks
 * at the links around it. A photo leads to the feed of the page it is on, with that photo as start
 * item, while the other two lead to a feed on their link. The stem computed here is the id under
 * which the content feed files its photos.
 */
#include "sites/FlickrPageHandler.h"

#include "core/utils/DomNode.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/FlickrContentFeed.h"
#include "sites/FlickrSiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

bool isSiteImage(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img")
        && containsIgnoreCase(element.src(), FlickrSiteData::staticImageHostFragment);
}

bool isBuddyImage(const PageElement& element)
{
    return containsIgnoreCase(element.src(), L"buddy");
}

bool linksToSet(const PageElement& element)
{
    return containsIgnoreCase(element.href(), L"/sets/");
}

bool holdsVideoPlayImage(DomNode& link)
{
    // Only direct children are checked; an image nested deeper in the link does not count.
    for (const boost::shared_ptr<DomNode>& child : link.children()) {
        if (child && equalsIgnoreCase(child->tagName(), L"img")
            && containsIgnoreCase(child->getAttribute(L"src"), L"video_play"))
            return true;
    }
    return false;
}

} // namespace

bool isFlickrVideoThumbnail(const PageElement& element)
{
    // An image outside a link has no neighbouring links to search, so it is never taken for a
    // video.
    if (!element.anchor())
        return false;
    const boost::shared_ptr<DomNode> parent = element.anchor()->parent();
    if (!parent)
        return false;
    // The play mark may sit in a separate link next to the thumbnail's own, so all links under the
    // same parent are searched.
    for (const boost::shared_ptr<DomNode>& sibling : parent->children()) {
        if (sibling && equalsIgnoreCase(sibling->tagName(), L"a") && holdsVideoPlayImage(*sibling))
            return true;
    }
    return false;
}

bool isFlickrPhotoThumbnail(const PageElement& element)
{
    // Together with the two tests below, this puts an image in at most one group. A member icon
    // that links to a set falls into none.
    return isSiteImage(element) && !isBuddyImage(element) && !linksToSet(element)
        && !isFlickrVideoThumbnail(element);
}

bool isFlickrSetThumbnail(const PageElement& element)
{
    return isSiteImage(element) && !isBuddyImage(element) && linksToSet(element);
}

bool isFlickrBuddyIcon(const PageElement& element)
{
    return isSiteImage(element) && isBuddyImage(element) && !linksToSet(element);
}

bool flickrImageStem(const PageElement& element, std::wstring& stem)
{
    // The dots before "jpg" match any character, as the site's names have
    // always been matched.
    static const Regex expression(L"(.*?)(?:_\\w)?.jpg.*");
    RegexMatch match;
    return expression.search(element.src(), match) && match.getGroup(1, stem);
}

FlickrPageHandler::FlickrPageHandler()
{
    siteLabels_ = {L"flickr", L"wordpress", L"flickrleech"};
}

boost::shared_ptr<ContentFeed> FlickrPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<FlickrContentFeed>(url);
}

bool FlickrPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl())
        && (isFlickrPhotoThumbnail(element) || isFlickrSetThumbnail(element) || isFlickrBuddyIcon(element));
}

bool FlickrPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                             boost::shared_ptr<ContentFeed>& feed,
                                             boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    // Kept for later, since it decides the feed's URL, how the feed is looked up and whether there
    // is a start item.
    const bool photoOfPage = isFlickrPhotoThumbnail(element);
    std::wstring feedUrl;
    if (photoOfPage)
        feedUrl = page.url();
    else if (isFlickrSetThumbnail(element) || isFlickrBuddyIcon(element))
        feedUrl = element.href();
    // Reached with an empty URL when the element fits no group or its link is empty; the outputs
    // are then still untouched.
    if (feedUrl.empty())
        return false;

    // A set's or member's feed loads its first page itself once items are
    // wanted.
    feed = findOrCreateFeed(page, feedUrl, photoOfPage);
    std::wstring stem;
    // Sets and member pages get no start item, as their thumbnail is not a photo of the feed's own
    // page.
    if (photoOfPage && flickrImageStem(element, stem))
        startItem = feed->itemById(stem);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
