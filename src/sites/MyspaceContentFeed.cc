/*
 * Builds picture items from a page's linked images and derives the other sizes by rewriting the
 * size letter in the source's file name. An image must pass the page handler's picture test and id
 * function, so the ids here agree with those the handler looks up. The size addresses are computed
 * from the text alone; nothing here checks that they exist.
 */
#include "sites/MyspaceContentFeed.h"

#include "core/utils/Regex.h"
#include "core/utils/Url.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "feeds/PageElement.h"
#include "sites/MyspacePageHandler.h"
#include "sites/SiteItem.h"
#include "sites/SiteUrl.h"

namespace tesvara {

MyspaceContentFeed::MyspaceContentFeed(const std::wstring& url) : RelativePagingContentFeed(ContentSourceMyspace, url)
{
    icon_ = getUiPart("site.myspace");
}

bool MyspaceContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    // The size letter in front of the name or behind it; whole-text tests
    // need the open end the replacements do not.
    static const std::wstring inFront = L"(.*)/(\\w_)([a-zA-Z0-9]+)\\.(\\w{3})";
    // Group 1 is the folders, 2 the size letter with its underscore, 3 the bare name and 4 the
    // extension. letterBehind has the name in 2 and the letter in 3, so each replacement must keep
    // to its own pattern's numbering.
    static const Regex letterInFront(inFront);
    static const Regex letterInFrontAnywhere(inFront + L".*");
    static const Regex letterBehind(L"(.*)/([a-zA-Z0-9]+)(_\\w)\\.(\\w{3})");

    for (const boost::shared_ptr<DomNode>& image : document->getElementsByTagName(L"img")) {
        const PageElement element(image, pageUrl);
        SiteItem item;
        const std::wstring& src = element.src();
        if (!isWebUrl(src) || !isMyspacePhotoElement(element) || !myspaceItemIdFromElement(element, item.id))
            continue;
        if (element.anchor())
            item.title = element.anchor()->getAttribute(L"id");
        item.weblink = webUrlOrEmpty(element.href());
        item.mimeType = L"image";
        std::wstring small, medium, large;
        // "/a/m_xyz.jpg" gives "/a/s_xyz.jpg", "/a/m_xyz.jpg" and "/a/l_xyz.jpg"; in the other
        // branch "/a/xyz_m.jpg" gives "/a/xyz_s.jpg" and so on.
        if (letterInFrontAnywhere.test(src)) {
            small = letterInFront.replace(src, L"$1/s_$3.$4");
            medium = letterInFront.replace(src, L"$1/m_$3.$4");
            large = letterInFront.replace(src, L"$1/l_$3.$4");
        } else {
            small = letterBehind.replace(src, L"$1/$2_s.$4");
            medium = letterBehind.replace(src, L"$1/$2_m.$4");
            large = letterBehind.replace(src, L"$1/$2_l.$4");
        }
        // The thumbnails start with the small size and the full-size list with the large one;
        // medium comes second in both.
        item.thumbnailUrls = {small, medium};
        item.hiResContentUrls = {large, medium};
        item.contentType = 1;
        item.contentSource = ContentSourceMyspace;
        items.push_back(item.build(weak_from_this()));
    }
    // The page is the whole feed.
    previousUrl.clear();
    nextUrl.clear();
    return true;
}

} // namespace tesvara
