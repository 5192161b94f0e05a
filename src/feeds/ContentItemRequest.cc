/*
 * Compares a request's old and new key lists and passes only the difference to the item's feed.
 * The feed is looked up through the item for each key, so once it has gone, requesting and
 * cancelling do nothing. The feed receives this object's plain address, which is why the
 * destructor withdraws whatever is still loading.
 */
#include "feeds/ContentItemRequest.h"

#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"

#include <algorithm>

namespace tesvara {

namespace {

bool listHas(const std::vector<std::wstring>& list, const std::wstring& key)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

} // namespace

ContentItemRequest::ContentItemRequest(const boost::shared_ptr<ContentItem>& item) : item_(item) {}

ContentItemRequest::ContentItemRequest(const boost::shared_ptr<ContentItem>& item,
                                       const std::vector<std::wstring>& keys)
    : item_(item), keys_(keys)
{
}

ContentItemRequest::~ContentItemRequest()
{
    if (item_) {
        for (const std::wstring& key : keys_)
            cancelKey(key);
    }
}

void ContentItemRequest::setKeys(const std::vector<std::wstring>& keys)
{
    if (!item_)
        return;
    // The feed's signal may reach code that changes this request; work on
    // copies of both lists.
    const std::vector<std::wstring> current = keys_;
    const std::vector<std::wstring> wanted = keys;
    // Going from {a, b} to {b, c} cancels a, requests c and leaves b's load undisturbed.
    for (const std::wstring& key : current) {
        if (!listHas(wanted, key))
            cancelKey(key);
    }
    for (const std::wstring& key : wanted) {
        if (!listHas(current, key))
            requestKey(key);
    }
    // Stored last, so code reached by the feed's signal during the loops still sees the old list
    // in keys().
    keys_ = wanted;
}

void ContentItemRequest::requestKey(const std::wstring& key)
{
    const boost::shared_ptr<ContentFeed> feed = item_->feed();
    if (!feed)
        return;
    // A key that is already present is announced at once, from inside setKeys, so listeners learn
    // of it the same way as of a loaded one.
    if (item_->propertyState(key) != ContentItem::Present)
        feed->startItemRequest(this, key);
    else
        feed->itemPropertyLoaded.emit(feed, item_, key);
}

void ContentItemRequest::cancelKey(const std::wstring& key)
{
    const boost::shared_ptr<ContentFeed> feed = item_->feed();
    if (feed && item_->propertyState(key) != ContentItem::Present)
        feed->cancelItemRequest(this, key);
}

} // namespace tesvara
