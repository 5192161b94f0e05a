/*
 * Recognises a page's video thumbnails and reads their ids. The handler passes both functions to
 * its base class and MetacafeContentFeed calls the same two, so a thumbnail has one id in both
 * places.
 */
#include "sites/MetacafePageHandler.h"

#include "core/utils/DomNode.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/PageElement.h"
#include "sites/MetacafeContentFeed.h"
#include "sites/MetacafeSiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

bool isMetacafeThumbnailElement(const PageElement& element)
{
    // The anchor is tested before its class is read, as an image may stand outside a link.
    return equalsIgnoreCase(element.tagName(), L"img")
        && containsIgnoreCase(element.src(), MetacafeSiteData::staticHostFragment) && element.anchor()
        && containsIgnoreCase(element.anchor()->getAttribute(L"class"), L"ItemThumb");
}

bool metacafeItemIdFromElement(const PageElement& element, std::wstring& id)
{
    // The lazy prefix stops at the first folder that fits: "/thumb/123/0/a.jpg" gives "123", while
    // "/thumb/12a/" does not fit.
    static const Regex expression(L".*?/thumb/(\\d+)/.*");
    return expression.searchGroup(element.src(), 1, id);
}

MetacafePageHandler::MetacafePageHandler()
    : PageFeedSiteHandler(L"metacafe", isMetacafeThumbnailElement, metacafeItemIdFromElement)
{
}

boost::shared_ptr<ContentFeed> MetacafePageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<MetacafeContentFeed>(url);
}

} // namespace tesvara
