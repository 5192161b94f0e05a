#pragma once

#include "core/utils/sigslot.h"
#include "feeds/HalvoranQuickDocument.h"
#include "feeds/RelativePagingContentFeed.h"

#include <string>
#include <vector>

namespace tesvara {

class DomNode;

// The feed a page makes of its own images with a quick-view document: each
// image whose URL the document's pattern matches becomes an item whose
// full-size URL is the document's template filled with the match. One page:
// the document, parsed as XML on its loader's thread.
class HalvoranQuickContentFeed : public RelativePagingContentFeed, public sigslot::has_slots<> {
public:
    // Without images: the feed loads its document and yields no items.
    explicit HalvoranQuickContentFeed(const std::wstring& url);
    // `images` are the page's "img" elements, read here once.
    HalvoranQuickContentFeed(const std::wstring& url, const std::vector<boost::shared_ptr<DomNode>>& images,
                             const std::wstring& pageUrl);
    ~HalvoranQuickContentFeed() override;

    bool parsesAsHtml() const override;
    // Sets no page links. False for a document that is not a quick-view
    // document.
    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
    // Nothing: this feed has no start item.
    void selectStartItem() override;

    // Appends the item of one image when its URL matches.
    void buildItem(const HalvoranQuickDocument& quick, const std::wstring& imageUrl, const std::wstring& linkUrl,
                   const std::wstring& documentUrl, std::vector<ItemPtr>& items);

    // The page's image URLs and, in parallel, the links around them (empty
    // for an image outside any link), resolved and percent-decoded.
    const std::vector<std::wstring>& imageSrcs() const { return imageSrcs_; }
    const std::vector<std::wstring>& imageLinks() const { return imageLinks_; }

private:
    void collectImageLinks(const std::vector<boost::shared_ptr<DomNode>>& images, const std::wstring& pageUrl);

    // Fixed at construction: read by the parse thread.
    std::wstring pageUrl_;
    std::vector<std::wstring> imageSrcs_;
    std::vector<std::wstring> imageLinks_;
};

} // namespace tesvara
