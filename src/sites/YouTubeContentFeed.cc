/*
 * Reads video items and pager links from the site's pages, and later an item's stream address.
 * parsePage first adds the video a watch page plays, then the video thumbnails, using the page
 * handler's tests so that both agree on the ids. secondPass gets the text of a detail page, passes
 * it to resolveYouTubeVideoUrl and signals the end of the load. A feed must be owned by a shared
 * pointer, because items and listeners are handed pointers made from it.
 */
#include "sites/YouTubeContentFeed.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"
#include "sites/YouTubePageHandler.h"
#include "sites/YouTubeSiteData.h"
#include "feeds/YouTubeVideoUrl.h"

namespace tesvara {

namespace {

bool isElement(const boost::shared_ptr<DomNode>& node, const wchar_t* tag)
{
    // A null node is allowed and gives false, so a missing sibling can be passed in as it is.
    return node && equalsIgnoreCase(node->tagName(), tag);
}

// The title around a thumbnail without its own: the enclosing divs are read
// from the image upwards, a find higher up replacing one lower down; a
// "ventry" div ends the walk.
std::wstring titleAround(const boost::shared_ptr<DomNode>& image)
{
    std::wstring title;
    for (boost::shared_ptr<DomNode> node = image->parent(); node; node = node->parent()) {
        if (!isElement(node, L"div"))
            continue;
        const std::wstring divClass = node->getAttribute(L"class");
        if (startsWithIgnoreCase(divClass, L"hpSVidEntry")) {
            for (const boost::shared_ptr<DomNode>& inner : node->getElementsByTagName(L"div")) {
                if (!startsWithIgnoreCase(inner->getAttribute(L"class"), L"vtitle"))
                    continue;
                const auto links = inner->getElementsByTagName(L"a");
                // A title div without a link is passed over and the next one tried.
                if (links.empty())
                    continue;
                title = links.front()->text();
                // This leaves only the inner loop; the walk goes on, so an entry further out can
                // still replace the title.
                break;
            }
        } else if (equalsIgnoreCase(divClass, L"ventry")) {
            for (const boost::shared_ptr<DomNode>& link : node->getElementsByTagName(L"a")) {
                if (equalsIgnoreCase(link->getAttribute(L"class"), L"vtitlelink")) {
                    title = link->text();
                    break;
                }
            }
            // The walk ends here even if no title link was found, which keeps a title from lower
            // down.
            break;
        }
    }
    return title;
}

std::vector<std::wstring> thumbnailsOnHost(const std::wstring& id)
{
    const std::wstring stem = std::wstring(L"http://") + YouTubeSiteData::thumbnailHost + L"/vi/" + id;
    return {stem + L"/default.jpg", stem + L"/1.jpg", stem + L"/2.jpg", stem + L"/3.jpg"};
}

} // namespace

YouTubeContentFeed::YouTubeContentFeed(const std::wstring& url)
    : RelativePagingTwoPassContentFeed(ContentSourceYouTube, url)
{
    icon_ = getUiPart("site.youtube");
}

boost::shared_ptr<ContentItem> youTubeWatchPageItem(const boost::weak_ptr<ContentFeed>& feed,
                                                    const boost::shared_ptr<DomDocument>& document,
                                                    const std::wstring& pageUrl)
{
    Url::QueryParameters params;
    if (!Url(pageUrl).getQueryParameters(params))
        return boost::shared_ptr<ContentItem>();
    const std::wstring id = params[L"v"];
    if (id.empty())
        return boost::shared_ptr<ContentItem>();

    SiteItem item;
    item.id = id;
    // Only a span directly inside the "vidTitle" element counts, and the first one wins; without
    // one the title stays empty.
    for (const boost::shared_ptr<DomNode>& span : document->getElementsByTagName(L"span")) {
        const boost::shared_ptr<DomNode> parent = span->parent();
        if (parent && equalsIgnoreCase(parent->getAttribute(L"id"), L"vidTitle")) {
            item.title = span->text();
            break;
        }
    }
    item.weblink = pageUrl;
    item.hiResMeta = pageUrl;
    item.mimeType = L"video";
    item.thumbnailUrls = thumbnailsOnHost(id);
    item.contentType = 2;
    item.contentSource = ContentSourceYouTube;
    return item.build(feed);
}

bool YouTubeContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();
    // The dot before "jpg" matches any character; the greedy first group
    // makes the last file name the one replaced.
    static const Regex thumbnailName(L"(.*)/([\\w]+).jpg");

    if (containsIgnoreCase(pageUrl, L"/watch?v=")) {
        if (ItemPtr watched = youTubeWatchPageItem(weak_from_this(), document, pageUrl))
            items.push_back(watched);
    }

    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        // The second test is stricter: the id is read only from the folder directly before
        // "default.jpg", so a source ending in "/vi/abc/0.jpg" passes the first test but gives no
        // item.
        if (!isYouTubeVideoThumbnail(element) || !youTubeVideoIdFromElement(element, item.id))
            continue;
        const std::wstring& src = element.src();
        if (!isWebUrl(src) || !thumbnailName.test(src))
            continue;
        item.weblink = webUrlOrEmpty(resolveUrl(base, element.href()));
        item.hiResMeta = item.weblink;
        // An empty title attribute still counts as the title; the search around the image is made
        // only when the attribute is missing.
        item.title = image->hasAttribute(L"title") ? image->getAttribute(L"title") : titleAround(image);
        item.mimeType = L"video";
        // A source ending in "/vi/abc/default.jpg" keeps everything up to "/vi/abc" as $1, which
        // gives "/vi/abc/1.jpg" and so on.
        for (const wchar_t* name : {L"$1/default.jpg", L"$1/1.jpg", L"$1/2.jpg", L"$1/3.jpg"})
            item.thumbnailUrls.push_back(thumbnailName.replace(src, name));
        item.contentType = 2;
        item.contentSource = ContentSourceYouTube;
        items.push_back(item.build(weak_from_this()));
    }

    // The links on either side of the current page's mark lead to the neighbouring pages. Where
    // one side has no link, as at the start or end of the pager, that URL is left as it came in.
    for (const boost::shared_ptr<DomNode>& span : document->getElementsByTagName(L"span")) {
        if (!equalsIgnoreCase(span->getAttribute(L"class"), L"pagerCurrent"))
            continue;
        const boost::shared_ptr<DomNode> before = span->previousSiblingAnchor();
        if (isElement(before, L"a"))
            previousUrl = webUrlOrEmpty(resolveUrl(base, before->getAttribute(L"href")));
        const boost::shared_ptr<DomNode> after = span->nextSiblingAnchor();
        if (isElement(after, L"a"))
            nextUrl = webUrlOrEmpty(resolveUrl(base, after->getAttribute(L"href")));
    }
    return true;
}

void YouTubeContentFeed::secondPass(const boost::shared_ptr<DomDocument>&, const std::wstring& pageText,
                                    const ItemPtr& item, const std::wstring& key)
{
    if (key != L"hiResContentUrls")
        return;
    resolveYouTubeVideoUrl(pageText, item);
    // The shared pointer held here keeps the feed alive until the listeners have run.
    const boost::shared_ptr<ContentFeed> self = shared_from_this();
    itemPropertyLoaded.emit(self, item, key);
}

} // namespace tesvara
