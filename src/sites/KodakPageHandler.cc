/*
 * Recognises the site's photos, album covers and slideshow parts, and picks the feed each one
 * opens. The element tests work on the page path, the src, the href and a few ids, and
 * KodakContentFeed uses some of them too, so that handler and feed agree on what a photo is and on
 * its id. A launch runs in a fixed order: choose the feed address, find or create the feed, look
 * up the start item by the image's stem, then add the feed to the page. An album cover or a
 * photo's own page leads to an album, and the other kinds stay on the current page.
 */
#include "sites/KodakPageHandler.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/KodakContentFeed.h"
#include "sites/KodakSiteData.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <vector>

namespace tesvara {

namespace {

bool isImage(const PageElement& element)
{
    // The node is tested first, and callers count on it: after isImage() has passed, they
    // dereference element() without a test of their own.
    return element.element() && equalsIgnoreCase(element.tagName(), L"img");
}

bool onImageServer(const std::wstring& src)
{
    return containsIgnoreCase(src, KodakSiteData::imageHostFragment);
}

// The first child element of that tag, in any case; text and comments are
// passed over.
boost::shared_ptr<DomNode> firstChildElement(DomNode& node, const wchar_t* tag)
{
    for (const boost::shared_ptr<DomNode>& child : node.children()) {
        if (child && equalsIgnoreCase(child->tagName(), tag))
            return child;
    }
    return boost::shared_ptr<DomNode>();
}

// The first web link below the node, in document order, whose "href"
// resolved against the page holds the text (in any case); empty when none. Both kinds of document
// are walked alike (any case of tag, text nodes passed over), without
// recursion, so that no depth of nesting exhausts the stack.
std::wstring firstLinkBelow(DomNode& node, const std::wstring& pageUrl, const wchar_t* text)
{
    std::vector<boost::shared_ptr<DomNode>> pending = node.children();
    // The list is used as a stack, so children go in last first. With children A and B, where A
    // holds C, the visits run A, C, B, which is document order.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        // Copied before pop_back() so that the node outlives its place in the list.
        const boost::shared_ptr<DomNode> current = pending.back();
        pending.pop_back();
        if (!current)
            continue;
        if (equalsIgnoreCase(current->tagName(), L"a")) {
            const std::wstring href = resolveUrl(pageUrl, current->getAttribute(L"href"));
            if (isWebUrl(href) && containsIgnoreCase(href, text))
                return href;
        }
        std::vector<boost::shared_ptr<DomNode>> children = current->children();
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return std::wstring();
}

// The leading decimal digits of a size attribute; none read as 0.
int sizeAttribute(DomNode& node, const wchar_t* name)
{
    return parseDecimalWide(node.getAttribute(name).c_str());
}

} // namespace

bool isKodakSlideshowPage(const PageElement& element)
{
    return startsWithIgnoreCase(element.pageUrl().path, L"/Slideshow.jsp");
}

bool isKodakPhotoViewPage(const PageElement& element)
{
    return containsIgnoreCase(element.pageUrl().path, L"/PhotoView.jsp");
}

bool isKodakSlideshowWellImage(const PageElement& element)
{
    return isKodakSlideshowPage(element) && isImage(element) && containsIgnoreCase(element.src(), L"/photos")
        && startsWithIgnoreCase(element.element()->getAttribute(L"id"), L"well_img_");
}

bool isKodakPhotoImage(const PageElement& element)
{
    // A well image can pass the first three tests as well, so it is excluded by name to keep the
    // two kinds apart.
    return isImage(element) && onImageServer(element.src()) && containsIgnoreCase(element.src(), L"/photos")
        && !isKodakSlideshowWellImage(element);
}

bool isKodakAlbumCoverElement(const PageElement& element)
{
    return isImage(element) && onImageServer(element.src())
        && containsIgnoreCase(element.href(), L"/BrowsePhotos.jsp?");
}

bool isKodakSlideshowImageElement(const PageElement& element)
{
    if (!isKodakSlideshowPage(element))
        return false;
    // On a slideshow page the top slide container may be what was pointed at; it counts when a
    // bottom slide image can stand in for it.
    if (!isImage(element))
        return static_cast<bool>(findKodakBottomSlideImage(element));
    if (!containsIgnoreCase(element.src(), L"/servlet/Images/"))
        return false;
    DomNode& node = *element.element();
    // A missing attribute passes, but one without digits reads as 0 and fails. So 72 by 56 is
    // accepted, while a width of 71 or a height of 55 is not.
    if (node.hasAttribute(L"width") && sizeAttribute(node, L"width") < 72)
        return false;
    return !node.hasAttribute(L"height") || sizeAttribute(node, L"height") > 55;
}

boost::shared_ptr<DomNode> findKodakBottomSlideImage(const PageElement& element)
{
    const boost::shared_ptr<DomNode> none;
    if (!element.element())
        return none;
    DomNode& node = *element.element();
    if (!equalsIgnoreCase(element.tagName(), L"div") || !equalsIgnoreCase(node.getAttribute(L"id"), L"topslide"))
        return none;
    // A sized image in the top slide is the photo itself.
    if (const boost::shared_ptr<DomNode> link = firstChildElement(node, L"a")) {
        const boost::shared_ptr<DomNode> image = firstChildElement(*link, L"img");
        if (image && image->hasAttribute(L"width"))
            return none;
    }
    const boost::shared_ptr<DomNode> parent = node.parent();
    if (!parent)
        return none;
    // The image wanted lies in a sibling of the top slide, as botslide, then a link, then
    // botslideimg. A sibling that fails a step is passed over and the search goes on.
    for (const boost::shared_ptr<DomNode>& child : parent->children()) {
        if (!child || !equalsIgnoreCase(child->getAttribute(L"id"), L"botslide"))
            continue;
        const boost::shared_ptr<DomNode> link = firstChildElement(*child, L"a");
        const boost::shared_ptr<DomNode> image = link ? firstChildElement(*link, L"img") : none;
        if (!image || !equalsIgnoreCase(image->getAttribute(L"id"), L"botslideimg"))
            continue;
        // This is the attribute as written, not resolved against the page, so a relative address
        // does not match the image server.
        const std::wstring src = image->getAttribute(L"src");
        if (onImageServer(src) && containsIgnoreCase(src, L"/servlet/Images/"))
            return image;
    }
    return none;
}

bool kodakItemIdFromElement(const PageElement& element, std::wstring& id)
{
    // The dot before "jpg" matches any character, as the site's names have
    // always been matched.
    static const Regex expression(L"(.*?)(?:(_SM|_BG|_ALB))?.jpg.*");
    // Group 1 is lazy, so it stops before a size suffix instead of taking it in: "/a_SM.jpg?x=1"
    // and "/a_BG.jpg" both end in "/a", and so does a plain "/a.jpg". One photo thus has one id in
    // all its sizes.
    RegexMatch match;
    return expression.search(element.src(), match) && match.getGroup(1, id);
}

KodakPageHandler::KodakPageHandler()
{
    siteLabels_ = {L"kodakgallery"};
}

boost::shared_ptr<ContentFeed> KodakPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<KodakContentFeed>(url);
}

void KodakPageHandler::pageChanged(WebPage&)
{
}

bool KodakPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl())
        && (isKodakPhotoImage(element) || isKodakAlbumCoverElement(element) || isKodakSlideshowImageElement(element))
        && !equalsIgnoreCase(element.pageUrl().path, L"/SelectPhotos.jsp");
}

bool KodakPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                            boost::shared_ptr<ContentFeed>& feed,
                                            boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    const std::wstring pageUrl = page.url();
    std::wstring feedUrl;
    bool fromPage = false;
    // The element the start item's id is read from. It differs from the clicked one when a slide
    // container is replaced by its bottom image.
    PageElement working = element;

    // The order matters because the tests overlap. A cover or an image on a photo's page may also
    // pass isKodakPhotoImage(), and testing that first would open the current page instead of the
    // album.
    if (isKodakAlbumCoverElement(element)) {
        feedUrl = element.href();
    } else if (isKodakPhotoViewPage(element)) {
        // A photo's page: its album is the first album link of the trail.
        const boost::shared_ptr<DomDocument> document = page.document();
        const boost::shared_ptr<DomNode> trail = document ? document->getElementById(L"breadcrumbs") : nullptr;
        if (trail)
            feedUrl = firstLinkBelow(*trail, pageUrl, L"BrowsePhotos.jsp?");
    } else if (isKodakSlideshowImageElement(element)) {
        // Empty when the element is itself an img, and the clicked image then supplies the id.
        if (const boost::shared_ptr<DomNode> bottom = findKodakBottomSlideImage(element))
            working = PageElement(bottom, pageUrl);
        feedUrl = pageUrl;
        fromPage = true;
    } else if (isKodakPhotoImage(element)) {
        feedUrl = pageUrl;
        fromPage = true;
    }
    feedUrl = webUrlOrEmpty(feedUrl);
    // Also reached when a photo's page has no trail or no album link in it: the launch is then
    // refused, without falling back to the page itself.
    if (feedUrl.empty())
        return false;

    // An album loads its page itself once items are wanted.
    feed = findOrCreateFeed(page, feedUrl, fromPage);
    std::wstring id;
    // For an album no start item is looked up, and startItem stays as the caller passed it.
    if (fromPage && kodakItemIdFromElement(working, id))
        startItem = feed->itemById(id);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
