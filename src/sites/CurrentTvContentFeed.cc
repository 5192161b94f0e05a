/*
 * Reads video items and paging links from a listing page, and later a video file's address from an
 * item's detail page. parsePage gives each item its thumbnail's stem as id, the same value the
 * page handler uses to find the item. The stream is left to secondPass, which searches the detail
 * page's text, adds what it finds to the item and signals the end of the load.
 */
#include "sites/CurrentTvContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/CurrentTvPageHandler.h"
#include "sites/SiteDiagnostics.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

CurrentTvContentFeed::CurrentTvContentFeed(const std::wstring& url)
    : RelativePagingTwoPassContentFeed(ContentSourceCurrentTv, url)
{
    icon_ = getUiPart("site.currenttv");
}

bool CurrentTvContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                     std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        // The stem must be read before the item is built, as it becomes the id; an image failing
        // one of the three steps gives no item.
        if (!isCurrentTvItemThumbnail(element) || !currentTvStemFromElement(element, item.id)
            || !item.setVideoThumbnail(element, base, ContentSourceCurrentTv))
            continue;
        items.push_back(item.build(weak_from_this()));
    }

    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        const std::wstring anchorClass = anchor->getAttribute(L"class");
        // A later anchor of the same class replaces an earlier one, and an anchor holding both
        // class names counts as previous. Without a match the caller's value is left alone.
        if (containsIgnoreCase(anchorClass, L"previousPages"))
            previousUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
        else if (containsIgnoreCase(anchorClass, L"nextPages"))
            nextUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
    }
    return true;
}

void CurrentTvContentFeed::secondPass(const boost::shared_ptr<DomDocument>&, const std::wstring& pageText,
                                      const ItemPtr& item, const std::wstring& key)
{
    // Other keys return without a signal.
    if (key != L"hiResContentUrls")
        return;
    SiteDiagnostics::write("got html: %s\n", pageText);
    // Both take the last qualifying path (greedy prefix); a "vidPath"
    // assignment wins over any other quoted path.
    static const Regex vidPath(L".*vidPath\\s*:\\s*'([^']+\\.flv)'.*");
    static const Regex quotedPath(L".*'([^']+\\.flv)'.*");
    RegexMatch match;
    std::wstring path;
    // Given "vidPath: '/v/7.flv'" the group is "/v/7.flv"; the quotes bound it, as the group
    // cannot contain one.
    if (vidPath.search(pageText, match) && match.getGroup(1, path)) {
        SiteDiagnostics::write("expr1: video url is: %s\n", path);
    } else if (quotedPath.search(pageText, match) && match.getGroup(1, path)) {
        SiteDiagnostics::write("expr2: video url is: %s\n", path);
    }
    // The path may be relative to the detail page it was read from.
    if (item && !path.empty()) {
        const std::wstring url = webUrlOrEmpty(resolveUrl(item->getString(L"hiResMeta"), path));
        if (!url.empty())
            item->appendString(L"hiResContentUrls", url);
    }
    // Announced in every case, so that whoever waits for the key learns that
    // the load is over.
    const boost::shared_ptr<ContentFeed> self = shared_from_this();
    // `self` keeps the feed alive while the listeners run. `item` may be null here, as only the
    // append above is guarded.
    itemPropertyLoaded.emit(self, item, key);
}

} // namespace tesvara
