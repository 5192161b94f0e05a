/*
 * Runs a site handler on two plain functions given at construction, one testing an element and one
 * reading its id. Both are called without a null check, so a subclass must pass real functions.
 */
#include "sites/PageFeedSiteHandler.h"

#include "feeds/PageElement.h"
#include "feeds/WebPage.h"

namespace tesvara {

PageFeedSiteHandler::PageFeedSiteHandler(const wchar_t* siteLabel, ElementTest isLaunchable, ElementId idOf)
    : isLaunchable_(isLaunchable)
    , idOf_(idOf)
{
    siteLabels_ = {siteLabel};
}

bool PageFeedSiteHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isLaunchable_(element);
}

bool PageFeedSiteHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                               boost::shared_ptr<ContentFeed>& feed,
                                               boost::shared_ptr<ContentItem>& startItem)
{
    // Repeats the full test, so an element is refused here even if the caller did not ask
    // canHandleElement first.
    if (!canHandleElement(page, element))
        return false;
    std::wstring id;
    idOf_(element, id);
    return openFeed(page, page.url(), true, id, feed, startItem);
}

} // namespace tesvara
