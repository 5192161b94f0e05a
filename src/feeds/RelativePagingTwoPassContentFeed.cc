/*
 * Serves item requests one by one by loading each item's detail page beside the base class's page
 * loading. A new request or a finished load leads through continueRequests to processNextRequest,
 * which starts a loader only while detailLoads_ is empty. The loader's result comes back to
 * onDetailDomResult, which finds the request by loader pointer, runs secondPass on success, drops
 * the load and moves on. The queue and detailLoads_ are shared by all these steps.
 */
#include "feeds/RelativePagingTwoPassContentFeed.h"

#include "feeds/ContentItem.h"

#include <boost/bind/bind.hpp>

#include <cstdio>

namespace tesvara {

namespace {

const std::wstring kHiResKey = L"hiResContentUrls";
const std::wstring kDetailPageKey = L"hiResMeta";

} // namespace

RelativePagingTwoPassContentFeed::RelativePagingTwoPassContentFeed(ContentSource source,
                                                                   const std::wstring& url)
    : RelativePagingContentFeed(source, url)
{
}

RelativePagingTwoPassContentFeed::~RelativePagingTwoPassContentFeed()
{
    for (auto& entry : detailLoads_)
        entry.second->release();
    detailLoads_.clear();
}

// The loader may be the page loader, which the base class forgets, or a detail loader, which is
// looked up here by pointer.
void RelativePagingTwoPassContentFeed::releaseLoader(DomLoader* loader)
{
    RelativePagingContentFeed::releaseLoader(loader);
    const auto found = findDetailLoad(loader);
    if (found != detailLoads_.end())
        detailLoads_.erase(found);
}

void RelativePagingTwoPassContentFeed::processItemRequests(const PendingItemRequest&)
{
    continueRequests();
}

// A request still waiting in the queue has no load, so the call then does nothing.
void RelativePagingTwoPassContentFeed::cancelPendingRequest(const PendingItemRequest& entry)
{
    forgetDetailLoad(entry);
}

void RelativePagingTwoPassContentFeed::secondPass(const boost::shared_ptr<DomDocument>&, const std::wstring&,
                                                  const ItemPtr&, const std::wstring&)
{
}

void RelativePagingTwoPassContentFeed::continueRequests()
{
    if (!pendingRequests_.empty() && detailLoads_.empty())
        processNextRequest();
}

void RelativePagingTwoPassContentFeed::processNextRequest()
{
    // Requests that load nothing leave the queue at once; go on to the
    // first one that does, so a request behind them is not left waiting.
    while (!pendingRequests_.empty() && detailLoads_.empty()) {
        const PendingItemRequest entry = pendingRequests_.front();
        pendingRequests_.pop_front();
        if (entry.key != kHiResKey)
            continue;
        // Detail pages are parsed as HTML whatever parsesAsHtml says of the result pages.
        DomLoader* loader = createLoader(entry.item->getString(kDetailPageKey), true,
                                         boost::bind(&RelativePagingTwoPassContentFeed::onDetailDomResult,
                                                     this, boost::placeholders::_1));
        if (!loader)
            continue;
        // Recorded before the start, since results are matched to their request through this map.
        // The entry also ends the loop: of two waiting requests, the second stays queued until the
        // first load ends.
        detailLoads_[entry] = loader;
        loader->start();
    }
}

bool RelativePagingTwoPassContentFeed::forgetDetailLoad(const PendingItemRequest& entry)
{
    const auto found = detailLoads_.find(entry);
    if (found == detailLoads_.end())
        return false;
    DomLoader* loader = found->second;
    // Erased before the release, so that a releaseLoader call for this loader finds no entry left
    // to erase.
    detailLoads_.erase(found);
    loader->release();
    return true;
}

std::map<PendingItemRequest, DomLoader*>::iterator
RelativePagingTwoPassContentFeed::findDetailLoad(DomLoader* loader)
{
    for (auto it = detailLoads_.begin(); it != detailLoads_.end(); ++it) {
        if (it->second == loader)
            return it;
    }
    return detailLoads_.end();
}

void RelativePagingTwoPassContentFeed::onDetailDomResult(DomLoaderResults* results)
{
    switch (results->state) {
    case DomLoaderStateReady:
        runSecondPass(results);
        break;
    case DomLoaderStateParsed:
        // Detail pages are read on the program's thread.
        break;
    case DomLoaderStateFailed: {
        std::fputs("RelativePagingTwoPassContentFeed::detailDomFailed\n", stdout);
        std::fflush(stdout);
        const auto found = findDetailLoad(results->loader);
        if (found != detailLoads_.end()) {
            // A copy, because forgetDetailLoad erases the map node that holds the original key.
            const PendingItemRequest entry = found->first;
            forgetDetailLoad(entry);
            continueRequests();
        }
        break;
    }
    }
}

void RelativePagingTwoPassContentFeed::runSecondPass(DomLoaderResults* results)
{
    const auto found = findDetailLoad(results->loader);
    // A load that was cancelled has no entry any more, and its result is ignored.
    if (found == detailLoads_.end())
        return;
    // The signal secondPass emits may change the queue and the loads.
    const PendingItemRequest entry = found->first;
    // The load stays listed during this call, so a request added meanwhile finds the map occupied
    // and waits for continueRequests below.
    secondPass(results->document, results->text, entry.item, entry.key);
    forgetDetailLoad(entry);
    continueRequests();
}

} // namespace tesvara
