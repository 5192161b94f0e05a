/*
 * Collects the result thumbnails of one search page as items. LiveSearchImagesPageHandler decides
 * what a thumbnail is and derives its key, so a clicked thumbnail and its item share one id. The
 * full-size address is not on the thumbnail itself but is taken from the query of its link. Both
 * paging links are cleared, which ends the feed after this page.
 */
#include "sites/LiveSearchImagesContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/Url.h"
#include "feeds/PageElement.h"
#include "sites/LiveSearchImagesPageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

LiveSearchImagesContentFeed::LiveSearchImagesContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceLiveSearchImages, url)
{
    icon_ = getUiPart("site.live");
}

std::wstring LiveSearchImagesContentFeed::fullSizeUrlOf(const PageElement& element)
{
    static const Regex expressions[] = {
        Regex(L".*&furl=(http[^&]*).*"),
        Regex(L".*&imgurl=(http[^&]*).*"),
        Regex(L".*&iu=(http[^&]*).*"),
    };
    for (const Regex& expression : expressions) {
        RegexMatch match;
        std::wstring url;
        if (expression.search(element.href(), match) && match.getGroup(1, url))
            return webUrlOrEmpty(urlDecode(url));
    }
    return std::wstring();
}

bool LiveSearchImagesContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document,
                                            const std::wstring& pageUrl, std::wstring& previousUrl,
                                            std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        // The second test also fills item.id, so an item is built only once it has its key.
        if (!LiveSearchImagesPageHandler::isResultImage(element)
            || !LiveSearchImagesPageHandler::thumbnailKey(element, item.id))
            continue;
        item.title = image->getAttribute(L"alt");
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        if (isWebUrl(element.src()))
            item.thumbnailUrls = {element.src()};
        // A thumbnail without a full-size image keeps its empty entry: the
        // viewer then has nothing to fetch for it.
        item.hiResContentUrls = {fullSizeUrlOf(element)};
        item.contentSource = ContentSourceLiveSearchImages;
        items.push_back(item.build(weak_from_this()));
    }
    previousUrl.clear();
    nextUrl.clear();
    return true;
}

} // namespace tesvara
