/*
 * Holds a feed's ordered items and the queue of property loads asked for them, with empty or
 * minimal hooks for feeds that have to fetch something. addItem() fills the list and the id index
 * but leaves the window alone, so a complete feed needs markAllLoaded() after its items are added.
 * startItemRequest() queues a load and passes it to processItemRequests(); cancelItemRequest()
 * takes it out again and tells cancelPendingRequest().
 */
#include "feeds/ContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/ContentItemRequest.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace tesvara {

namespace {

const std::wstring kIdKey = L"id";
const std::wstring kFeedUriKey = L"feedUri";

} // namespace

bool PendingItemRequest::operator<(const PendingItemRequest& other) const
{
    // std::less gives a total order even for unrelated pointers, which a plain < does not
    // guarantee. The order follows addresses, so it can differ between runs.
    const std::less<const void*> before;
    if (request != other.request)
        return before(request, other.request);
    if (item != other.item)
        return before(item.get(), other.item.get());
    return key < other.key;
}

ContentFeed::ContentFeed(ContentSource source, const std::wstring& url) : source_(source), url_(url)
{
}

ContentFeed::~ContentFeed()
{
    updated.disconnect_all();
    iconChanged.disconnect_all();
    itemPropertyLoaded.disconnect_all();
}

void ContentFeed::ensureRange(const IndexRange&) {}

void ContentFeed::stop() {}

void ContentFeed::releaseLoader(DomLoader*) {}

void ContentFeed::loadFromDocument(const boost::shared_ptr<DomDocument>&, const std::wstring&) {}

void ContentFeed::processItemRequests(const PendingItemRequest&)
{
    pendingRequests_.clear();
}

void ContentFeed::cancelPendingRequest(const PendingItemRequest&) {}

void ContentFeed::clear()
{
    items_.clear();
}

void ContentFeed::addItem(const ItemPtr& item, const std::wstring& feedUri, bool atEnd)
{
    if (!item)
        return;
    if (atEnd)
        items_.push_back(item);
    else
        items_.insert(items_.begin(), item);
    const std::wstring& id = item->getString(kIdKey);
    // A later item with the same id takes over the index entry, though both stay in the list; an
    // item without an id cannot be found by itemById().
    if (!id.empty())
        idIndex_[id] = item;
    item->setString(kFeedUriKey, feedUri);
}

void ContentFeed::addItems(const std::vector<ItemPtr>& items, const std::wstring& feedUri, bool atEnd)
{
    if (atEnd) {
        for (const ItemPtr& item : items)
            addItem(item, feedUri, true);
    } else {
        // Inserting at the front reverses the order, so the batch is walked backwards: for a, b
        // before c, b goes in first, then a, giving a, b, c.
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            addItem(*it, feedUri, false);
    }
}

void ContentFeed::markAllLoaded()
{
    const int count = static_cast<int>(items_.size());
    windowFirst_ = 0;
    windowEnd_ = count;
    knownFirst_ = 0;
    knownEnd_ = count;
}

bool ContentFeed::indexOfItem(const ItemPtr& item, int& index) const
{
    const auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end())
        return false;
    // The first loaded item sits at windowFirst_: with windowFirst_ 20, the fourth item has index
    // 23.
    index = windowFirst_ + static_cast<int>(found - items_.begin());
    return true;
}

ContentFeed::ItemPtr ContentFeed::previousItem(const ItemPtr& item) const
{
    const auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end() || found == items_.begin())
        return ItemPtr();
    return *(found - 1);
}

ContentFeed::ItemPtr ContentFeed::nextItem(const ItemPtr& item) const
{
    const auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end() || found + 1 == items_.end())
        return ItemPtr();
    return *(found + 1);
}

ContentFeed::ItemPtr ContentFeed::firstItem() const
{
    return items_.empty() ? ItemPtr() : items_.front();
}

ContentFeed::ItemPtr ContentFeed::lastItem() const
{
    return items_.empty() ? ItemPtr() : items_.back();
}

ContentFeed::ItemPtr ContentFeed::itemById(const std::wstring& id) const
{
    const auto found = idIndex_.find(id);
    return found == idIndex_.end() ? ItemPtr() : found->second;
}

bool ContentFeed::startItemRequest(ContentItemRequest* request, const std::wstring& key)
{
    const ItemPtr item = request->item();
    if (!item || item->propertyState(key) == ContentItem::Present)
        return false;
    // A local copy is passed on, because processItemRequests() may empty the queue while its
    // argument is still in use; the base version does clear it.
    const PendingItemRequest entry(request, item, key);
    pendingRequests_.push_back(entry);
    // The state is set before processing, so that an override that finishes at once does not have
    // its result overwritten with Loading.
    item->setPropertyState(key, ContentItem::Loading);
    processItemRequests(entry);
    return true;
}

bool ContentFeed::cancelItemRequest(ContentItemRequest* request, const std::wstring& key)
{
    const PendingItemRequest entry(request, request->item(), key);
    const auto found = std::find(pendingRequests_.begin(), pendingRequests_.end(), entry);
    if (found == pendingRequests_.end())
        return false;
    pendingRequests_.erase(found);
    cancelPendingRequest(entry);
    // A key that has left Loading in the meantime, such as one now Present, keeps its state.
    if (entry.item && entry.item->propertyState(key) == ContentItem::Loading)
        entry.item->setPropertyState(key, ContentItem::Unknown);
    return true;
}

} // namespace tesvara
