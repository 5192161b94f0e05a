#include "sites/XkcdPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/XkcdContentFeed.h"
#include "sites/XkcdSiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

bool isXkcdComic(const PageElement& element)
{
    return containsIgnoreCase(element.src(), std::wstring(L"http://") + XkcdSiteData::imageHost + L"/comics/");
}

bool xkcdComicId(const PageElement& element, std::wstring& id)
{
    static const Regex expression(L".*/comics/(.*)");
    RegexMatch match;
    std::wstring found;
    if (!expression.search(element.src(), match) || !match.getGroup(1, found))
        return false;
    id = found;
    return true;
}

XkcdPageHandler::XkcdPageHandler()
{
    siteLabels_ = {L"xkcd"};
}

boost::shared_ptr<ContentFeed> XkcdPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<XkcdContentFeed>(url);
}

bool XkcdPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isXkcdComic(element);
}

bool XkcdPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                           boost::shared_ptr<ContentFeed>& feed,
                                           boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()) || !isXkcdComic(element) || !feedForPage(page, feed))
        return false;
    std::wstring id;
    if (xkcdComicId(element, id))
        startItem = feed->itemById(id);
    page.addFeed(feed);
    return true;
}

} // namespace tesvara
