/*
 * Turns a photo page into items and finds the pages before and after it. parsePage keeps the
 * images that the page handler's tests accept, makes the address of every size from the photo's
 * stem, and then reads the paging anchors. Each usable paging link goes through choosePagingLink,
 * which compares page numbers when both URLs have a known form, so that such a link cannot turn
 * the feed back.
 */
#include "sites/FriendsterContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/PageElement.h"
#include "sites/FriendsterPageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

#include <climits>

namespace tesvara {

namespace {

// The page number a URL carries as text ("0" when its form has none);
// false when the URL has neither form.
bool pageNumberText(const std::wstring& url, std::wstring& number)
{
    // "/photos/123/4" gives "4"; "/photos/123" matches with the group unset, which becomes "0"
    // below.
    static const Regex photoPage(L"(?:.*/photos/\\d+)(?:/(\\d+))?$");
    static const Regex scriptPage(L".*/.*\\.php\\?(?:.*?page=(\\d+))?.*");
    RegexMatch match;
    if (!photoPage.search(url, match) && !scriptPage.search(url, match))
        return false;
    if (!match.getGroup(1, number) || number.empty())
        number = L"0";
    return true;
}

// Decimal digits as a 32-bit signed number; false when it does not fit.
bool toInt32(const std::wstring& digits, int& value)
{
    // The 64-bit total is checked after each digit, so it cannot overflow itself: 2147483647
    // passes, 2147483648 is refused at its last digit.
    long long total = 0;
    for (const wchar_t digit : digits) {
        if (digit < L'0' || digit > L'9')
            return false;
        total = total * 10 + (digit - L'0');
        if (total > INT_MAX)
            return false;
    }
    value = static_cast<int>(total);
    return true;
}

} // namespace

FriendsterContentFeed::FriendsterContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceFriendster, url)
{
    icon_ = getUiPart("site.friendster");
}

std::wstring FriendsterContentFeed::choosePagingLink(const std::wstring& currentUrl, const std::wstring& candidateUrl,
                                                     bool forward)
{
    std::wstring currentText, candidateText;
    // When either URL has no known form there is nothing to compare, so the candidate stands.
    if (!pageNumberText(currentUrl, currentText) || !pageNumberText(candidateUrl, candidateText))
        return candidateUrl;
    int current = 0, candidate = 0;
    if (!toInt32(currentText, current) || !toInt32(candidateText, candidate))
        return std::wstring();
    // From page 3, a forward link to page 4 is kept, while one to page 3 or 2 comes back empty;
    // the same number is refused in both directions.
    const bool rightWay = forward ? candidate > current : candidate < current;
    return rightWay ? candidateUrl : std::wstring();
}

bool FriendsterContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                      std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    // Links are resolved against scheme and host alone, so the page's own path plays no part.
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();

    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        if (!isFriendsterPhotoElement(element) || !friendsterItemIdFromElement(element, item.id))
            continue;
        // The id remains the stem as taken from the source; the resolved and checked copy only
        // makes the addresses. An image without a usable address is dropped before an item is
        // built.
        const std::wstring url = webUrlOrEmpty(resolveUrl(base, item.id));
        if (url.empty())
            continue;
        if (element.anchor())
            item.title = element.anchor()->getAttribute(L"title");
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        // A stem ending in "/7" gives "7m.jpg", "7s.jpg" and "7t.jpg" here. The full-size list
        // below ends with the same "m" file as its last resort.
        item.thumbnailUrls = {url + L"m.jpg", url + L"s.jpg", url + L"t.jpg"};
        item.hiResContentUrls = {url + L".jpg", url + L"l.jpg", url + L"m.jpg"};
        item.contentSource = ContentSourceFriendster;
        items.push_back(item.build(weak_from_this()));
    }

    // Texts are compared whole; the last matching anchor decides, even when
    // its link is refused.
    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        const std::wstring text = anchor->text();
        const bool next = equalsIgnoreCase(text, L"next >");
        if (!next && !equalsIgnoreCase(text, L"< prev"))
            continue;
        const std::wstring candidate = webUrlOrEmpty(resolveUrl(base, anchor->getAttribute(L"href")));
        (next ? nextUrl : previousUrl) = candidate.empty() ? candidate : choosePagingLink(pageUrl, candidate, next);
    }
    return true;
}

} // namespace tesvara
