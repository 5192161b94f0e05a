/*
 * Tells listing pictures from other images, reads their ids, and hands both functions with the
 * site label to the shared page-feed handler. That base class gets its feed object through
 * createSiteFeed.
 */
#include "sites/EtsyPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/PageElement.h"
#include "sites/EtsyContentFeed.h"
#include "sites/EtsySiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

bool isEtsyItemImageElement(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img")
        && containsIgnoreCase(element.src(), EtsySiteData::imageHostFragment);
}

bool etsyItemIdFromElement(const PageElement& element, std::wstring& id)
{
    // A source ending in "_155x125.123.jpg" gives "123"; the size has no dot before it.
    static const Regex expression(L".*\\.(\\d+)\\.jpg.*");
    return expression.searchGroup(element.src(), 1, id);
}

EtsyPageHandler::EtsyPageHandler()
    : PageFeedSiteHandler(L"etsy", isEtsyItemImageElement, etsyItemIdFromElement)
{
}

boost::shared_ptr<ContentFeed> EtsyPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<EtsyContentFeed>(url);
}

} // namespace tesvara
