/*
 * Recognises a photo by its image source, its link and the page it stands on, and takes a numeric
 * id from the source. Both free functions go to the PageFeedSiteHandler constructor together with
 * the site label, so the class itself adds only the feed to create for a URL.
 */
#include "sites/FotoCommunityPageHandler.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "feeds/PageElement.h"
#include "sites/FotoCommunityContentFeed.h"
#include "sites/FotoCommunitySiteData.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

bool inExcludedChannel(const std::wstring& pageUrl)
{
    // Domain and channel path must match within one row: "/channel/8" rules out a page on
    // fotocommunity.de but not one on fotocommunity.com.
    for (const auto& excluded : FotoCommunitySiteData::excludedChannels) {
        if (containsIgnoreCase(pageUrl, excluded.domain) && containsIgnoreCase(pageUrl, excluded.channelPath))
            return true;
    }
    return false;
}

} // namespace

bool isFotoCommunityPhotoElement(const PageElement& element)
{
    return equalsIgnoreCase(element.tagName(), L"img")
        && containsIgnoreCase(element.src(), FotoCommunitySiteData::imageHostFragment)
        && !containsIgnoreCase(element.href(), L"/cat/") && !inExcludedChannel(element.pageUrl().toString());
}

bool fotoCommunityItemIdFromElement(const PageElement& element, std::wstring& id)
{
    // In ".../12/345.jpg" the second group is "345": "12" is followed by a slash, not by a dot and
    // three word characters.
    static const Regex expression(L"(.*?)/(\\d+)\\.\\w{3}.*");
    RegexMatch match;
    std::wstring found;
    if (!expression.search(element.src(), match) || !match.getGroup(2, found))
        return false;
    id = found;
    return true;
}

FotoCommunityPageHandler::FotoCommunityPageHandler()
    : PageFeedSiteHandler(L"fotocommunity", isFotoCommunityPhotoElement, fotoCommunityItemIdFromElement)
{
}

boost::shared_ptr<ContentFeed> FotoCommunityPageHandler::createSiteFeed(const std::wstring& url) const
{
    return boost::make_shared<FotoCommunityContentFeed>(url);
}

} // namespace tesvara
