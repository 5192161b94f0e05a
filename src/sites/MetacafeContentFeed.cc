/*
 * Turns a page into video items and pager addresses, and finds an item's stream address in a later
 * step. parsePage reads thumbnails and neighbouring pages from the document tree, while secondPass
 * searches the raw page text and writes what it finds into the item it is given. The items get a
 * weak pointer to the feed and the signal a shared one, so the feed must already be owned by a
 * shared_ptr when either method runs.
 */
#include "sites/MetacafeContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/MetacafePageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

MetacafeContentFeed::MetacafeContentFeed(const std::wstring& url)
    : RelativePagingTwoPassContentFeed(ContentSourceMetacafe, url)
{
    icon_ = getUiPart("site.metacafe");
}

bool MetacafeContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                    std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        // The id is read from sources already known to be thumbnails, and setVideoThumbnail must
        // succeed before the item is built. A failure at any step drops this image, not the page.
        if (!isMetacafeThumbnailElement(element) || !metacafeItemIdFromElement(element, item.id)
            || !item.setVideoThumbnail(element, base, ContentSourceMetacafe))
            continue;
        items.push_back(item.build(weak_from_this()));
    }

    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        const boost::shared_ptr<DomNode> parent = anchor->parent();
        // A pager link counts when the list entry is its direct parent. If several match, the last
        // one wins; if none does, the caller's address stays as it was.
        if (!parent || !equalsIgnoreCase(parent->tagName(), L"li"))
            continue;
        const std::wstring id = parent->getAttribute(L"id");
        if (equalsIgnoreCase(id, L"Previous"))
            previousUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
        else if (equalsIgnoreCase(id, L"Next"))
            nextUrl = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
    }
    return true;
}

void MetacafeContentFeed::secondPass(const boost::shared_ptr<DomDocument>&, const std::wstring& pageText,
                                     const ItemPtr& item, const std::wstring& key)
{
    if (key != L"hiResContentUrls")
        return;
    // A whole-text match with a lazy prefix: one pass over a long page.
    static const Regex expression(L".*?&mediaURL=(.*?)&.*");
    // The value ends at the next "&": "&mediaURL=X&a=1" gives X, and a value with no "&" after it
    // is not found.
    RegexMatch match;
    std::wstring url;
    // Kept undecoded, as the page writes it; only a web address can play.
    if (item && expression.search(pageText, match) && match.getGroup(1, url) && isWebUrl(url))
        item->appendString(L"hiResContentUrls", url);
    // Announced in every case, so that whoever waits for the key learns that
    // the load is over.
    const boost::shared_ptr<ContentFeed> self = shared_from_this();
    // The append comes before this signal, so a listener that reads the item now finds the address
    // in it.
    itemPropertyLoaded.emit(self, item, key);
}

} // namespace tesvara
