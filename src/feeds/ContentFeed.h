#pragma once

#include "core/utils/sigslot.h"
#include "feeds/ContentSource.h"
#include "feeds/DomLoaderOwner.h"
#include "render/BitmapSlice.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <climits>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tesvara {

class ContentFeed;
class ContentItem;
class ContentItemRequest;
class DomDocument;

// A half-open range [first, end) of absolute list indices.
struct IndexRange {
    IndexRange() {}
    IndexRange(int first_, int end_) : first(first_), end(end_) {}
    int first = 0;
    int end = 0;
};

// One queued property load: who asked, for which item, for which key.
struct PendingItemRequest {
    PendingItemRequest() {}
    PendingItemRequest(ContentItemRequest* request_, const boost::shared_ptr<ContentItem>& item_,
                       const std::wstring& key_)
        : request(request_), item(item_), key(key_)
    {
    }

    bool operator==(const PendingItemRequest& other) const
    {
        return request == other.request && item == other.item && key == other.key;
    }
    bool operator<(const PendingItemRequest& other) const;

    ContentItemRequest* request = nullptr; // not owned
    boost::shared_ptr<ContentItem> item;
    std::wstring key;
};

// The common base of every source of media items. The loaded items are a
// window [windowFirst, windowEnd) of an ordered list whose ends become known
// as it loads (INT_MIN and INT_MAX stand for an unknown end). Always held by
// a shared pointer, which it passes to its signals' receivers; used on the
// program's thread only.
class ContentFeed : public boost::enable_shared_from_this<ContentFeed>, public DomLoaderOwner {
public:
    typedef boost::shared_ptr<ContentFeed> Ptr;
    typedef boost::shared_ptr<ContentItem> ItemPtr;

    // Items or bounds changed.
    sigslot::signal1<const Ptr&> updated;
    sigslot::signal1<const Ptr&> iconChanged;
    // A requested property of an item can now be read.
    sigslot::signal3<const Ptr&, const ItemPtr&, const std::wstring&> itemPropertyLoaded;

    ContentFeed(ContentSource source, const std::wstring& url);
    virtual ~ContentFeed();
    ContentFeed(const ContentFeed&) = delete;
    ContentFeed& operator=(const ContentFeed&) = delete;

    // Asks that the items [first, end) be loaded. Nothing here: a plain feed
    // is complete at construction.
    virtual void ensureRange(const IndexRange& range);
    // The viewer stops showing the feed.
    virtual void stop();
    // A loader this feed started is being destroyed.
    void releaseLoader(DomLoader* loader) override;
    // Takes a document already at hand as the first page.
    virtual void loadFromDocument(const boost::shared_ptr<DomDocument>& document,
                                  const std::wstring& pageUrl);
    // `added` was just queued. A plain feed cannot load properties: it drops
    // every queued request and their keys stay loading.
    virtual void processItemRequests(const PendingItemRequest& added);
    // `entry` was withdrawn from the queue.
    virtual void cancelPendingRequest(const PendingItemRequest& entry);
    // Removes the items; the id index, window and bounds stay.
    virtual void clear();

    // An empty item is ignored. The item goes to the end or the front, is
    // indexed by its "id" and gets "feedUri"; the window is the caller's.
    void addItem(const ItemPtr& item, const std::wstring& feedUri, bool atEnd);
    // A batch added at the front keeps its order before the old first item.
    void addItems(const std::vector<ItemPtr>& items, const std::wstring& feedUri, bool atEnd);
    // Window and known bounds become [0, number of items).
    void markAllLoaded();

    bool indexOfItem(const ItemPtr& item, int& index) const;
    // Empty at the ends and for items that are not loaded.
    ItemPtr previousItem(const ItemPtr& item) const;
    ItemPtr nextItem(const ItemPtr& item) const;
    // Empty when the feed holds no items.
    ItemPtr firstItem() const;
    ItemPtr lastItem() const;
    ItemPtr itemById(const std::wstring& id) const;

    // Queues a load of the key unless it is present; true when queued.
    bool startItemRequest(ContentItemRequest* request, const std::wstring& key);
    // Withdraws the oldest equal queued entry; false when there is none.
    bool cancelItemRequest(ContentItemRequest* request, const std::wstring& key);

    ContentSource source() const { return source_; }
    const std::wstring& url() const { return url_; }
    const std::wstring& alternateLink() const { return alternateLink_; }
    void setAlternateLink(const std::wstring& link) { alternateLink_ = link; }
    const std::wstring& backgroundAudioUrl() const { return backgroundAudioUrl_; }
    const std::vector<ItemPtr>& items() const { return items_; }
    int windowFirst() const { return windowFirst_; }
    int windowEnd() const { return windowEnd_; }
    int knownFirst() const { return knownFirst_; }
    int knownEnd() const { return knownEnd_; }
    int wantedFirst() const { return wantedFirst_; }
    int wantedEnd() const { return wantedEnd_; }
    const std::deque<PendingItemRequest>& pendingRequests() const { return pendingRequests_; }
    // The feed's small site icon; empty unless the feed kind sets one.
    const BitmapSlice& icon() const { return icon_; }
    // Why the feed's first page could not be loaded, in words; empty while
    // it loads, once it has loaded (even empty) and for feeds that load
    // nothing. The viewer tells a failure apart from an empty answer by it.
    const std::wstring& loadFailure() const { return loadFailure_; }
    // The same failure told to the user: one plain sentence ("The server
    // did not answer."), never the feed's address; empty when there is none.
    const std::wstring& loadFailureCause() const { return loadFailureCause_; }

protected:
    std::deque<PendingItemRequest> pendingRequests_;
    std::wstring backgroundAudioUrl_;
    std::vector<ItemPtr> items_;
    int windowFirst_ = 0;
    int windowEnd_ = 0;
    int knownFirst_ = INT_MIN;
    int knownEnd_ = INT_MAX;
    int wantedFirst_ = 0;
    int wantedEnd_ = 0;
    BitmapSlice icon_;
    std::wstring loadFailure_;
    std::wstring loadFailureCause_;

private:
    const ContentSource source_;
    const std::wstring url_;
    std::wstring alternateLink_;
    std::map<std::wstring, ItemPtr> idIndex_;
};

} // namespace tesvara
