#pragma once

#include "feeds/RelativePagingContentFeed.h"

#include <map>

namespace tesvara {

// A paging feed whose result pages lack the full-size media URL: a request
// for an item's "hiResContentUrls" loads the item's detail page (its
// "hiResMeta") and lets secondPass read the URL there. One detail page loads
// at a time; the other requests wait in the queue in order.
class RelativePagingTwoPassContentFeed : public RelativePagingContentFeed {
public:
    RelativePagingTwoPassContentFeed(ContentSource source, const std::wstring& url);
    ~RelativePagingTwoPassContentFeed() override;

    void releaseLoader(DomLoader* loader) override;
    // Starts the next detail load when none runs.
    void processItemRequests(const PendingItemRequest& added) override;
    void cancelPendingRequest(const PendingItemRequest& entry) override;
    // The site's reading of a detail page: fills the item's key and emits
    // itemPropertyLoaded. Program's thread. Nothing by default.
    virtual void secondPass(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageText,
                            const ItemPtr& item, const std::wstring& key);

    bool isLoadingDetail() const { return !detailLoads_.empty(); }

protected:
    void processNextRequest();
    // Releases the entry's detail load; false when it has none.
    bool forgetDetailLoad(const PendingItemRequest& entry);
    void onDetailDomResult(DomLoaderResults* results);
    void runSecondPass(DomLoaderResults* results);

    // At most one entry.
    std::map<PendingItemRequest, DomLoader*> detailLoads_;

private:
    std::map<PendingItemRequest, DomLoader*>::iterator findDetailLoad(DomLoader* loader);
    void continueRequests();
};

} // namespace tesvara
