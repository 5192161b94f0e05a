#include "sites/SiteItem.h"

#include "feeds/ContentItem.h"

#include <boost/make_shared.hpp>

namespace tesvara {

boost::shared_ptr<ContentItem> SiteItem::build(const boost::weak_ptr<ContentFeed>& feed) const
{
    auto item = boost::make_shared<ContentItem>(feed);
    item->setString(L"id", id);
    item->setString(L"title", title);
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
