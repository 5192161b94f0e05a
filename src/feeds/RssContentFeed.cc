/*
 * Turns a syndication document into a feed's items, page links, alternate link and icon, and looks
 * up stream URLs for items that so far have only a detail page. parseDocument lets an
 * RssDocumentReader do the reading and packs the results into an RssParsedPage; applyParsedPage
 * later takes the channel's part out of that page and puts it into the feed. A start item waits in
 * startKey_ and startValue_ until items are present.
 */
#include "feeds/RssContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/FeedViewer.h"
#include "feeds/RssDocumentReader.h"
#include "feeds/YouTubeVideoUrl.h"
#include "render/BitmapSlice.h"

namespace tesvara {

namespace {

// A parsed page with what the channel says beyond items and page links.
class RssParsedPage : public ParsedPage {
public:
    std::wstring alternateLink;
    std::wstring iconUrl;
};

} // namespace

RssContentFeed::RssContentFeed(const std::wstring& url) : RelativePagingTwoPassContentFeed(ContentSourceRss, url)
{
    icon_ = getUiPart("site.rss");
}

RssContentFeed::~RssContentFeed() {}

void RssContentFeed::setStartItem(const std::wstring& key, const std::wstring& value)
{
    startKey_ = key;
    startValue_ = value;
    // With no items yet the pair just stays stored, and a later call of selectStartItem uses it.
    if (!items().empty())
        selectStartItem();
}

bool RssContentFeed::parsesAsHtml() const
{
    return false;
}

bool RssContentFeed::parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                               std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items)
{
    const std::unique_ptr<ParsedPage> page = parseDocument(document, pageUrl);
    previousUrl = page->previousUrl;
    nextUrl = page->nextUrl;
    // Items are added behind those the caller already holds, while both links are overwritten,
    // even with empty text.
    items.insert(items.end(), page->items.begin(), page->items.end());
    return page->ok;
}

std::unique_ptr<ParsedPage> RssContentFeed::parseDocument(const boost::shared_ptr<DomDocument>& document,
                                                          const std::wstring& pageUrl)
{
    std::unique_ptr<RssParsedPage> page(new RssParsedPage);
    if (document) {
        // The reader gets a weak reference, so parsing does not by itself keep the feed alive.
        RssDocumentReader reader(weak_from_this(), pageUrl);
        page->ok = reader.read(document);
        page->unreadable.swap(reader.unreadable);
        page->items.swap(reader.items);
        page->previousUrl.swap(reader.previousUrl);
        page->nextUrl.swap(reader.nextUrl);
        page->alternateLink.swap(reader.alternateLink);
        page->iconUrl.swap(reader.iconUrl);
    }
    return std::unique_ptr<ParsedPage>(page.release());
}

void RssContentFeed::applyParsedPage(ParsedPage& parsed)
{
    // A page of another type carries no channel data, so the feed's link and icon stay as they
    // are.
    RssParsedPage* page = dynamic_cast<RssParsedPage*>(&parsed);
    if (!page)
        return;
    if (!page->alternateLink.empty())
        setAlternateLink(page->alternateLink);
    // Only the first icon named counts, whether or not it loads.
    if (iconBitmap_ || page->iconUrl.empty())
        return;
    iconUrl_ = page->iconUrl;
    iconBitmap_ = Bitmap::load(iconUrl_);
    if (!iconBitmap_)
        return;
    iconBitmap_->loaded.connect(this, &RssContentFeed::onIconLoaded);
    // A bitmap that is loaded already is handled here at once, as its signal may have been emitted
    // before the connection was made.
    if (iconBitmap_->state() == Bitmap::Loaded)
        onIconLoaded(iconBitmap_.get());
}

void RssContentFeed::onIconLoaded(Bitmap* bitmap)
{
    if (!bitmap || bitmap->state() != Bitmap::Loaded)
        return;
    icon_ = BitmapSlice(BitmapRef(bitmap));
    const boost::shared_ptr<ContentFeed> self = shared_from_this();
    iconChanged.emit(self);
}

void RssContentFeed::selectStartItem()
{
    if (startKey_ != L"uid")
        return;
    // The first item with a matching id ends the search; a duplicate id further on is not looked
    // at.
    for (const ItemPtr& item : items()) {
        if (item->getString(L"id") == startValue_) {
            if (FeedViewer::instance()->currentFeed().get() == this)
                FeedViewer::instance()->selectItem(item, false);
            break;
        }
    }
    startKey_.clear();
    startValue_.clear();
}

void RssContentFeed::secondPass(const boost::shared_ptr<DomDocument>&, const std::wstring& pageText,
                                const ItemPtr& item, const std::wstring& key)
{
    // An item that already has full-size URLs gets no second look-up and no signal.
    if (key != L"hiResContentUrls" || !item->getStringList(key).empty())
        return;
    resolveYouTubeVideoUrl(pageText, item);
    const boost::shared_ptr<ContentFeed> self = shared_from_this();
    itemPropertyLoaded.emit(self, item, key);
}

} // namespace tesvara
