/*
 * Recognises video thumbnails and takes the video's id from the folder in their source. The
 * handler hands both functions to PageFeedSiteHandler and adds only the feed to create.
 * GoogleVideoContentFeed calls the same two functions, so items and chosen elements agree on their
 * ids.
 */
#include "sites/GoogleVideoPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/PageElement.h"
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
    // A source ending in "/ab_12/default.jpg" gives "ab_12".
    return expression.searchGroup(element.src(), 1, id);
}

GoogleVideoPageHandler::GoogleVideoPageHandler()
    : PageFeedSiteHandler(L"google", isGoogleVideoThumbnailElement, googleVideoIdFromElement)
{
}

boost::shared_ptr<ContentFeed> GoogleVideoPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<GoogleVideoContentFeed>(url);
}

} // namespace tesvara
