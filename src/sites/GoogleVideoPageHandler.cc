#include "sites/GoogleVideoPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/PageElement.h"
#include "feeds/WebPage.h"
#include "sites/GoogleVideoContentFeed.h"
#include "sites/YouTubeSiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

bool isGoogleVideoThumbnailElement(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img")
        && containsIgnoreCase(element.src(), YouTubeSiteData::imageHostFragment)
        && endsWithIgnoreCase(element.src(), L"default.jpg");
}

bool googleVideoIdFromElement(const PageElement& element, std::wstring& id)
{
    // Unlike the video site's own names, no hyphen.
    static const Regex expression(L".*?/([_\\w\\d]+)/default.jpg");
    RegexMatch match;
    std::wstring found;
    if (!expression.search(element.src(), match) || !match.getGroup(1, found))
        return false;
    id = found;
    return true;
}

GoogleVideoPageHandler::GoogleVideoPageHandler()
{
    siteLabels_ = {L"google"};
}

boost::shared_ptr<ContentFeed> GoogleVideoPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<GoogleVideoContentFeed>(url);
}

bool GoogleVideoPageHandler::canHandleElement(WebPage&, const PageElement& element)
{
    return passesLabelTest(element.pageUrl()) && isGoogleVideoThumbnailElement(element);
}

bool GoogleVideoPageHandler::createFeedForElement(WebPage& page, const PageElement& element,
                                                  boost::shared_ptr<ContentFeed>& feed,
                                                  boost::shared_ptr<ContentItem>& startItem)
{
    if (!passesLabelTest(element.pageUrl()) || !isGoogleVideoThumbnailElement(element))
        return false;
    std::wstring id;
    googleVideoIdFromElement(element, id);
    return openFeed(page, page.url(), true, id, feed, startItem);
}

} // namespace tesvara
