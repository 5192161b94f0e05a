/*
 * Gathers videos in two steps. parsePage turns the thumbnails of a result page into items and
 * takes the neighbouring pages from the anchors around the pager's current entry. Later,
 * secondPass receives the text of an item's own page and has the stream address made from it. That
 * step ends with the itemPropertyLoaded signal, on which waiting listeners depend.
 */
#include "sites/GoogleVideoContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/PageElement.h"
#include "feeds/YouTubeVideoUrl.h"
#include "sites/GoogleVideoPageHandler.h"
#include "sites/GoogleVideoSiteData.h"
#include "sites/SiteDiagnostics.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

namespace {

// A null node counts as no anchor, so a missing sibling can be passed in directly.
bool isAnchor(const boost::shared_ptr<DomNode>& node)
{
    return node && equalsIgnoreCase(node->tagName(), L"a");
}

} // namespace

GoogleVideoContentFeed::GoogleVideoContentFeed(const std::wstring& url)
    : RelativePagingTwoPassContentFeed(ContentSourceGoogleVideo, url)
{
    icon_ = getUiPart("site.googlevideo");
}

bool GoogleVideoContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                       std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();
    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        // The order matters: the id is filled in before setVideoThumbnail works on the item, and
        // the first test that fails drops the image before anything is built.
        if (!isGoogleVideoThumbnailElement(element) || !googleVideoIdFromElement(element, item.id)
            || !item.setVideoThumbnail(element, base, ContentSourceGoogleVideo))
            continue;
        items.push_back(item.build(weak_from_this()));
    }

    for (const boost::shared_ptr<DomNode>& span : document->getElementsByTagName(L"span")) {
        // The class must equal "pagerCurrent" as a whole, ignoring case; a span with a second
        // class name beside it is passed over.
        if (!equalsIgnoreCase(span->getAttribute(L"class"), L"pagerCurrent"))
            continue;
        SiteDiagnostics::write("found pagerCurrent\n");
        const boost::shared_ptr<DomNode> before = span->previousSiblingAnchor();
        SiteDiagnostics::write("prevSibling: %s\n", before ? L"YAY" : L"NO");
        // Without an anchor on this side, previousUrl keeps the value it came with; the same holds
        // for nextUrl below.
        if (isAnchor(before)) {
            previousUrl = webUrlOrEmpty(resolveUrl(base, before->getAttribute(L"href")));
            SiteDiagnostics::write("YAY: prevUrl %s\n", previousUrl);
        }
        const boost::shared_ptr<DomNode> after = span->nextSiblingAnchor();
        SiteDiagnostics::write("nextSibling: %s\n", after ? L"YAY" : L"NO");
        if (isAnchor(after)) {
            nextUrl = webUrlOrEmpty(resolveUrl(base, after->getAttribute(L"href")));
            SiteDiagnostics::write("YAY: nextUrl %s\n", nextUrl);
        }
    }
    return true;
}

void GoogleVideoContentFeed::secondPass(const boost::shared_ptr<DomDocument>&, const std::wstring& pageText,
                                        const ItemPtr& item, const std::wstring& key)
{
    // Other keys end here without a signal, because this pass loads nothing for them.
    if (key != L"hiResContentUrls")
        return;
    // The returned address is used here only for the trace line; the item itself goes into the
    // call.
    const std::wstring url = resolveVideoStreamUrl(GoogleVideoSiteData::videoHost, pageText, item);
    if (!url.empty())
        SiteDiagnostics::write("video url is: %s\n", url);
    // Announced even without a stream, so that whoever waits for the key
    // learns that the load is over.
    const boost::shared_ptr<ContentFeed> self = shared_from_this();
    // The local shared pointer keeps the feed alive during the signal, even if a listener lets go
    // of its own reference.
    itemPropertyLoaded.emit(self, item, key);
}

} // namespace tesvara
