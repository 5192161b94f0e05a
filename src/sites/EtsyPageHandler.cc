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
    static const Regex expression(L".*\\.(\\d+)\\.jpg.*");
    RegexMatch match;
    std::wstring found;
    if (!expression.search(element.src(), match) || !match.getGroup(1, found))
        return false;
    id = found;
    return true;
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
