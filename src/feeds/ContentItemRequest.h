#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class ContentItem;

// A standing request for properties of one item that may not be present
// yet. Missing keys are queued on the item's feed, which announces each
// through ContentFeed::itemPropertyLoaded; keys dropped from the list, or
// still loading when the request goes, are withdrawn. Program's thread only.
class ContentItemRequest {
public:
    // Nothing is requested at construction.
    explicit ContentItemRequest(const boost::shared_ptr<ContentItem>& item);
    ContentItemRequest(const boost::shared_ptr<ContentItem>& item,
                       const std::vector<std::wstring>& keys);
    // A copy has the same item and keys and requests nothing of its own.
    ContentItemRequest(const ContentItemRequest& other) = default;
    ContentItemRequest& operator=(const ContentItemRequest& other) = default;
    // Withdraws every key still loading.
    virtual ~ContentItemRequest();

    // Withdraws the current keys missing from the new list (in current
    // order), then requests the new keys missing from the current list (in
    // new order). Nothing happens without an item.
    void setKeys(const std::vector<std::wstring>& keys);

    const boost::shared_ptr<ContentItem>& item() const { return item_; }
    const std::vector<std::wstring>& keys() const { return keys_; }

private:
    void requestKey(const std::wstring& key);
    void cancelKey(const std::wstring& key);

    boost::shared_ptr<ContentItem> item_;
    std::vector<std::wstring> keys_;
};

} // namespace tesvara
