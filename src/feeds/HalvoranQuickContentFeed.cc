/*
 * Turns a page's images into feed items by running each image's URL through a quick-view document.
 * The constructor copies the image and link URLs out of the DOM into two parallel vectors, so the
 * later parse needs only those strings and the loaded document. parsePage reads the document and
 * calls buildItem for each stored image, in page order. An image whose URL does not rewrite, or
 * whose result fails the local file rule, leaves no item.
 */
#include "feeds/HalvoranQuickContentFeed.h"

#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"
#include "feeds/LocalFileRule.h"
#include "render/BitmapSlice.h"

namespace tesvara {

HalvoranQuickContentFeed::HalvoranQuickContentFeed(const std::wstring& url)
    : RelativePagingContentFeed(ContentSourceHalvoranQuick, url)
{
    icon_ = getUiPart("site.rss");
}

HalvoranQuickContentFeed::HalvoranQuickContentFeed(const std::wstring& url,
                                                   const std::vector<boost::shared_ptr<DomNode>>& images,
                                                   const std::wstring& pageUrl)
    : RelativePagingContentFeed(ContentSourceHalvoranQuick, url), pageUrl_(pageUrl)
{
    icon_ = getUiPart("site.rss");
    collectImageLinks(images, pageUrl);
}

HalvoranQuickContentFeed::~HalvoranQuickContentFeed() {}

bool HalvoranQuickContentFeed::parsesAsHtml() const
{
    return false;
}

void HalvoranQuickContentFeed::selectStartItem() {}

void HalvoranQuickContentFeed::collectImageLinks(const std::vector<boost::shared_ptr<DomNode>>& images,
                                                 const std::wstring& pageUrl)
{
    for (const boost::shared_ptr<DomNode>& image : images) {
        if (!image)
            continue;
        // ItemIndex::findItemForElement resolves and decodes a hovered image's "src" in the same
        // way. The index compares exact strings, so the two must stay alike or the hover finds
        // nothing.
        const std::wstring src = urlDecode(resolveUrl(pageUrl, image->getAttribute(L"src")));
        // A web page's images never name a local file.
        if (!documentMayName(pageUrl, src))
            continue;
        // The climb starts at the image and goes through its ancestors, so a link several levels
        // up counts; it ends with null when there is none.
        boost::shared_ptr<DomNode> anchor = image;
        while (anchor && !equalsIgnoreCase(anchor->tagName(), L"a"))
            anchor = anchor->parent();
        // Both vectors grow together, after the last check that can skip the image, so one
        // position means the same image in both; parsePage relies on that.
        imageSrcs_.push_back(src);
        imageLinks_.push_back(anchor ? urlDecode(resolveUrl(pageUrl, anchor->getAttribute(L"href")))
                                     : std::wstring());
    }
}

bool HalvoranQuickContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                         std::wstring&, std::wstring&, std::vector<ItemPtr>& items)
{
    HalvoranQuickDocument quick;
    if (!quick.read(document))
        return false;
    for (size_t i = 0; i < imageSrcs_.size(); ++i)
        buildItem(quick, imageSrcs_[i], imageLinks_[i], pageUrl, items);
    // A document that reads well is a success even when no image matched and no item was added.
    return true;
}

void HalvoranQuickContentFeed::buildItem(const HalvoranQuickDocument& quick, const std::wstring& imageUrl,
                                         const std::wstring& linkUrl, const std::wstring& documentUrl,
                                         std::vector<ItemPtr>& items)
{
    std::wstring fullSizeUrl;
    if (quick.rewrite(imageUrl, fullSizeUrl) != HalvoranQuickDocument::Rewritten)
        return;
    // A template of a document from the network names no local file, nor
    // one of a document made for a page from the network.
    if (!documentMayName(documentUrl, fullSizeUrl) || !documentMayName(pageUrl_, fullSizeUrl))
        return;

    // The item gets only a weak reference to its feed and does not keep it alive by that; the feed
    // must already be owned by a shared pointer.
    const ItemPtr item(new ContentItem(weak_from_this()));
    item->appendString(L"thumbnailUrls", imageUrl);
    item->appendString(L"hiResContentUrls", fullSizeUrl);
    item->setString(L"weblink", linkUrl);
    // Images inside one link get the same id, and those outside any link an empty one, so an id
    // does not single out an item.
    item->setString(L"id", linkUrl);
    item->setString(L"mimeType", L"image");
    item->setInt(L"roleType", 1);
    item->setInt(L"contentType", 1);
    item->setInt(L"contentSource", ContentSourceHalvoranQuick);
    items.push_back(item);
}

} // namespace tesvara
