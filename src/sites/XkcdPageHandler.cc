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
    static const Regex expression(L".*/comics/(.*)");
    RegexMatch match;
    std::wstring found;
    if (!expression.search(element.src(), match) || !match.getGroup(1, found))
        return false;
    id = found;
    return true;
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
