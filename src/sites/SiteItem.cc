/*
 * Collects an item's properties in plain fields, then copies them into a new ContentItem. For a
 * video site setVideoThumbnail fills several fields from the page element but leaves id to its
 * caller. build comes last, since fields changed afterwards do not reach the item it returned.
 */
#include "sites/SiteItem.h"

#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/SiteUrl.h"

#include <boost/make_shared.hpp>

namespace tesvara {

bool SiteItem::setVideoThumbnail(const PageElement& element, const std::wstring& base, ContentSource source)
{
    const std::wstring src = webUrlOrEmpty(element.src());
    // Tested before any field is written, so a refused element leaves the fields as they were.
    if (src.empty())
        return false;
    title = element.element()->getAttribute(L"alt");
    // When the link is no web address, weblink and hiResMeta both become empty, and build then
    // leaves hiResMeta out.
    weblink = webUrlOrEmpty(resolveUrl(base, element.href()));
    hiResMeta = weblink;
    mimeType = L"video";
    thumbnailUrls = {src};
    contentType = 2;
    contentSource = source;
    return true;
}

boost::shared_ptr<ContentItem> SiteItem::build(const boost::weak_ptr<ContentFeed>& feed) const
{
    auto item = boost::make_shared<ContentItem>(feed);
    item->setString(L"id", id);
    item->setString(L"title", title);
    // An empty description is left unset, whereas an empty title or weblink is still set as an
    // empty string.
    if (!description.empty())
        item->setString(L"description", description);
    item->setString(L"weblink", weblink);
    item->setString(L"mimeType", mimeType);
    for (const std::wstring& url : thumbnailUrls)
        item->appendString(L"thumbnailUrls", url);
    for (const std::wstring& url : hiResContentUrls)
        item->appendString(L"hiResContentUrls", url);
    if (!hiResMeta.empty())
        item->setString(L"hiResMeta", hiResMeta);
    item->setInt(L"roleType", 1);
    item->setInt(L"contentType", contentType);
    item->setInt(L"contentSource", contentSource);
    return item;
}

} // namespace tesvara
