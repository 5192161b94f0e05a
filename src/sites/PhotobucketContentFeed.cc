/*
 * Makes image items from three kinds of page, told apart by the page address and the
 * "fullSizedImage" element. A single-photo view gives that photo and goes on to its album, a media
 * detail page gives its main image, and other pages give each image that fits. addImageItem
 * filters and builds for all three, and its result also decides whether the single-photo case
 * holds.
 */
#include "sites/PhotobucketContentFeed.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "sites/AnchorLinkFinder.h"
#include "sites/PhotobucketPageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

PhotobucketContentFeed::PhotobucketContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourcePhotobucket, url)
{
    icon_ = getUiPart("site.photobucket");
}

bool PhotobucketContentFeed::addImageItem(const boost::shared_ptr<DomNode>& node, const std::wstring& pageUrl,
                                          const std::wstring& base, std::vector<ItemPtr>& items)
{
    // The thumbnail prefix of a picture file's name, in the extension's
    // all-small or all-capital spelling.
    static const Regex thumbnailPrefix(L"(.*)/(th_)([^/]*(jpg|JPG|gif|GIF|bmp|BMP|tif|TIF|tiff|TIFF|png|PNG))$");
    const PageElement element(node, pageUrl);
    SiteItem item;
    // The id is the source's path without the host, such as "albums/a1/th_cat.jpg"; the page
    // handler finds its start item by the same function's result.
    if (!isPhotobucketImage(element) || !photobucketImagePath(element, item.id))
        return false;
    item.title = node->getAttribute(L"alt");
    // The site marks its videos' stills by their names.
    if (endsWith(item.title, L".flv"))
        return false;
    // The path is resolved against the page's scheme and host, so the address takes its host from
    // the page, not from the image's source.
    const std::wstring thumbnail = webUrlOrEmpty(resolveUrl(base, item.id));
    if (thumbnail.empty())
        return false;
    item.weblink = webUrlOrEmpty(element.href());
    item.mimeType = L"image";
    item.thumbnailUrls = {thumbnail};
    // "/a1/th_cat.jpg" becomes "/a1/cat.jpg".
    item.hiResContentUrls = {thumbnailPrefix.replace(thumbnail, L"$1/$3")};
    item.contentType = 1;
    item.contentSource = ContentSourcePhotobucket;
    items.push_back(item.build(weak_from_this()));
    return true;
}

bool PhotobucketContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                       std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::wstring base = Url(pageUrl).getSchemeAndAuthority();
    // Null on a page without this element, so both special cases below test it first.
    const boost::shared_ptr<DomNode> full = document->getElementById(L"fullSizedImage");

    // A single photo's view: the photo, then the album it belongs to.
    if (full && contains(pageUrl, L"/albums/") && contains(pageUrl, L"action=view")
        && addImageItem(full, pageUrl, base, items)) {
        // "/albums/a1/?action=view&current=cat.jpg" becomes "/albums/a1/". addImageItem stands
        // last in the condition because it appends; if it refuses the photo, as for a video's
        // still, the page is handled by the code below instead.
        nextUrl = webUrlOrEmpty(Url(pageUrl).withoutQuery());
        return true;
    }

    if (full && contains(pageUrl, L"/mediadetail/")) {
        // The result is ignored: a page whose main image is refused gives no item but still passes
        // on its neighbours.
        addImageItem(full, pageUrl, base, items);
    } else {
        for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img"))
            addImageItem(image, pageUrl, base, items);
    }
    // Both addresses are assigned whatever the search finds, so the caller's earlier values do not
    // survive.
    nextUrl = webUrlOrEmpty(findAnchorLinkByText(document, pageUrl, L"next"));
    previousUrl = webUrlOrEmpty(findAnchorLinkByText(document, pageUrl, L"prev"));
    return true;
}

} // namespace tesvara
