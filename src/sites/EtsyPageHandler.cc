#include "sites/EtsyPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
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
{
    siteLabels_ = {L"etsy"};
}

boost::shared_ptr<ContentFeed> EtsyPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<EtsyContentFeed>(url);
}

bool EtsyPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isEtsyItemImageElement(element);
}

bool EtsyPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                           boost::shared_ptr<ContentFeed>& feed,
                                           boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()) || !isEtsyItemImageElement(element))
        return false;
    std::wstring id;
    etsyItemIdFromElement(element, id);
    return openFeed(page, page.url(), true, id, feed, startItem);
}

} // namespace tesvara
