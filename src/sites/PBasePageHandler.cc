/*
 * Sorts a page's images by where their link leads: to a photo page or anywhere else. The first
 * kind opens the current page's feed at the image's id, the second the feed of the linked address
 * with no id. For an "img" the two element tests are opposites, so on a page that passes the label
 * test canHandleElement accepts each one, even an image without a link.
 */
#include "sites/PBasePageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/PBaseContentFeed.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

bool linksToPhotoPage(const PageElement& element)
{
    // Group 1 is greedy and runs to the link's last "/": "/image/123" gives "image" and passes,
    // "/abc/image/123" gives "abc/image" and fails. An empty link fails too.
    static const Regex link(L".*?pbase.*?/(.*)/(.*)");
    RegexMatch match;
    std::wstring folder;
    return link.search(element.href(), match) && match.getGroup(1, folder) && equalsIgnoreCase(folder, L"image");
}

} // namespace

bool isPBaseImageLinkElement(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img") && linksToPhotoPage(element);
}

bool isPBaseOtherImageElement(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img") && !linksToPhotoPage(element);
}

bool pbaseItemIdFromElement(const PageElement& element, std::wstring& id)
{
    // "/t6/91/123/4/a.jpg" gives "a.jpg". With more than five segments the first group takes the
    // surplus, so group 5 is still the file name.
    static const Regex expression(L".*?pbase.*?/(.*)/(.*)/(.*)/(.*)/(.*)");
    RegexMatch match;
    std::wstring found;
    if (!expression.search(element.src(), match) || !match.getGroup(5, found))
        return false;
    id = found;
    return true;
}

PBasePageHandler::PBasePageHandler()
{
    siteLabels_ = {L"pbase"};
}

boost::shared_ptr<ContentFeed> PBasePageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<PBaseContentFeed>(url);
}

bool PBasePageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl())
        && (isPBaseImageLinkElement(element) || isPBaseOtherImageElement(element));
}

bool PBasePageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                            boost::shared_ptr<ContentFeed>& feed,
                                            boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()))
        return false;
    if (isPBaseImageLinkElement(element)) {
        std::wstring id;
        // The result is not tested: when the source is too short for an id, id stays empty and the
        // page's feed is asked for all the same.
        pbaseItemIdFromElement(element, id);
        return openFeed(page, page.url(), true, id, feed, startItem);
    }
    // A gallery's feed loads its first page itself once items are wanted;
    // an image without a link opens nothing.
    if (isPBaseOtherImageElement(element))
        return openFeed(page, webUrlOrEmpty(element.href()), false, std::wstring(), feed, startItem);
    return false;
}

} // namespace tesvara
