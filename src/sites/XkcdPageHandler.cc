/*
 * Recognises comic images by their source and hands the two tests to the base handler; the feed
 * uses the same tests, so both give an image the same id.
 */
#include "sites/XkcdPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/PageElement.h"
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
    // A source ending in "/comics/a.png" gives the id "a.png".
    static const Regex expression(L".*/comics/(.*)");
    return expression.searchGroup(element.src(), 1, id);
}

XkcdPageHandler::XkcdPageHandler()
    : PageFeedSiteHandler(L"xkcd", isXkcdComic, xkcdComicId)
{
}

boost::shared_ptr<ContentFeed> XkcdPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<XkcdContentFeed>(url);
}

} // namespace tesvara
