/*
 * Collects the photos of a parsed page as feed items and reads the links to the pages before and
 * after. An image must pass the page handler's thumbnail test and yield a stem, which then serves
 * as the item's id and as the base of its size addresses. The handler looks up the start photo by
 * the same stem, so the id must stay exactly that.
 */
#include "sites/FlickrContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Url.h"
#include "feeds/PageElement.h"
#include "sites/FlickrPageHandler.h"
#include "sites/SiteItem.h"

namespace tesvara {

FlickrContentFeed::FlickrContentFeed(const std::wstring& url) : RelativePagingContentFeed(ContentSourceFlickr, url)
{
    icon_ = getUiPart("site.flickr");
}

bool FlickrContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                  std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();

    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        std::wstring stem;
        if (!isFlickrPhotoThumbnail(element) || !flickrImageStem(element, stem))
            continue;
        SiteItem item;
        item.id = stem;
        item.title = image->getAttribute(L"alt");
        item.weblink = element.href();
        item.mimeType = L"image";
        item.thumbnailUrls = {stem + L"_m.jpg", stem + L"_t.jpg", stem + L"_s.jpg"};
        item.hiResContentUrls = {stem + L"_b.jpg", stem + L"_o.jpg", stem + L".jpg", stem + L"_m.jpg"};
        item.contentType = 1;
        item.contentSource = ContentSourceFlickr;
        items.push_back(item.build(weak_from_this()));
    }

    for (const boost::shared_ptr<DomNode>& anchor : document->getElementsByTagName(L"a")) {
        const std::wstring linkClass = anchor->getAttribute(L"class");
        // The class attribute must equal the word exactly, so a link with a second class name is
        // passed over.
        if (linkClass == L"Next")
            nextUrl = resolveUrl(base, anchor->getAttribute(L"href"));
        else if (linkClass == L"Prev")
            previousUrl = resolveUrl(base, anchor->getAttribute(L"href"));
    }
    return true;
}

} // namespace tesvara
