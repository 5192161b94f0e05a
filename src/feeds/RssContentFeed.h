#pragma once

#include "core/utils/sigslot.h"
#include "feeds/RelativePagingTwoPassContentFeed.h"
#include "render/Bitmap.h"

#include <string>

namespace tesvara {

// The feed of a syndication document (RSS 2.0, Atom 1.0 or 0.3, with Media
// RSS): the paging base loads the feed URL and the pages its previous and
// next links name, each parsed as XML on its loader's thread; a request for
// the full-size URL of an item that has only a detail page runs the second
// pass over that page.
//
// What a page says about the channel, its alternate link and its icon, rides
// with the parsed page and is applied on the program's thread before the page
// is stored and `updated` is emitted, so nothing of the feed is touched from
// a parse thread. The feed's icon is the atlas piece "site.rss" until the
// channel's own icon has loaded.
class RssContentFeed : public RelativePagingTwoPassContentFeed, public sigslot::has_slots<> {
public:
    explicit RssContentFeed(const std::wstring& url);
    ~RssContentFeed() override;

    // The item to select once items are present: key "uid" names an item id
    // (any other key never selects anything). With items present already,
    // selects at once.
    void setStartItem(const std::wstring& key, const std::wstring& value);

    bool parsesAsHtml() const override;
    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
    // Selects the pending start item in the viewer when this feed is the
    // viewer's, then forgets it, found or not.
    void selectStartItem() override;
    // Watch pages: appends the stream URL of an item that has no full-size
    // URL yet and announces the key, also when none was found.
    void secondPass(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageText,
                    const ItemPtr& item, const std::wstring& key) override;

    // The channel icon's bitmap has loaded or failed: a loaded one becomes
    // the feed's icon, announced by `iconChanged`.
    void onIconLoaded(Bitmap* bitmap);

    const std::wstring& startKey() const { return startKey_; }
    const std::wstring& startValue() const { return startValue_; }
    // The first icon any page named, resolved; empty until one did.
    const std::wstring& iconUrl() const { return iconUrl_; }
    // Its bitmap, once asked for.
    const BitmapRef& iconBitmap() const { return iconBitmap_; }

protected:
    std::unique_ptr<ParsedPage> parseDocument(const boost::shared_ptr<DomDocument>& document,
                                              const std::wstring& pageUrl) override;
    // The page's alternate link replaces the feed's; its icon is taken while
    // the feed has none.
    void applyParsedPage(ParsedPage& page) override;

private:
    std::wstring startKey_;
    std::wstring startValue_;
    std::wstring iconUrl_;
    BitmapRef iconBitmap_;
};

} // namespace tesvara
