// test-labels: feeds-core
#include "feeds/RelativePagingTwoPassContentFeed.h"

#include "feeds/ContentItemRequest.h"
#include "feeds/PagingTestFeed.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Drives a paging feed whose items get their full-size URLs from a second, per-item detail page,
// with fake loaders, a manual queue and a test clock in place of network, threads and time. The
// fixture stores a four-item first page without a loader, so loaders.made holds just what the test
// itself caused. Tests ask through ContentItemRequest objects, end the fake loads by hand, then
// check property states, the log of announcements and which URL was loaded next.
const std::wstring kFirst = L"http://site.test/videos?page=1";
const std::wstring kNext = L"http://site.test/videos?page=2";
const std::wstring kHiRes = L"hiResContentUrls";

class LoadedLog : public sigslot::has_slots<> {
public:
    void onLoaded(const ContentFeed::Ptr&, const ContentFeed::ItemPtr& item, const std::wstring& key)
    {
        loaded.push_back(item->getString(L"id") + L" " + key);
    }
    std::vector<std::wstring> loaded;
};

class TwoPassTest : public ::testing::Test {
protected:
    TwoPassTest() : feed(boost::make_shared<PagingTestFeed>(loaders, kFirst))
    {
        feed->itemPropertyLoaded.connect(&log, &LoadedLog::onLoaded);
        feed->loadFromDocument(makePage(L"v", 4, L"", kNext), kFirst);
    }
    ~TwoPassTest() override
    {
        // Requests go before the feed stops and before running loads are ended, so no request is
        // left waiting on the feed when it is released.
        requests.clear();
        feed->stopLoading();
        // Detail loads keep the feed until they end.
        while (FakeDomLoader* running = runningLoader())
            running->succeed(FakeDocument::make(), L"late");
        feed.reset();
        // A delivered loader can stay in loaders.live until the queue has run, so the check for
        // leftovers comes after this.
        queue.runUntilIdle();
        EXPECT_TRUE(loaders.live.empty());
    }

    ContentItemRequest& request(int index, std::vector<std::wstring> keys)
    {
        // The vector holds pointers, so a reference returned earlier stays valid when later
        // requests make it grow.
        requests.emplace_back(new ContentItemRequest(feed->items()[index]));
        requests.back()->setKeys(keys);
        return *requests.back();
    }
    FakeDomLoader* runningLoader()
    {
        // Loaders that were let go or have already delivered can still be listed as live; neither
        // counts as running.
        for (FakeDomLoader* loader : loaders.live)
            if (!loader->released && !loader->delivered)
                return loader;
        return nullptr;
    }
    std::wstring detailUrl(int index) { return feed->items()[index]->getString(L"hiResMeta"); }

    ManualThreadQueue queue;
    TestClock clock;
    FakeLoaders loaders;
    LoadedLog log;
    boost::shared_ptr<PagingTestFeed> feed;
    std::vector<std::unique_ptr<ContentItemRequest>> requests;
};

TEST_F(TwoPassTest, DetailPagesLoadOneAtATimeInRequestOrder)
{
    request(0, {kHiRes});
    request(1, {kHiRes});
    request(2, {kHiRes});
    ASSERT_EQ(1u, loaders.made.size());
    EXPECT_EQ(detailUrl(0), loaders.made[0].url);
    EXPECT_TRUE(loaders.made[0].html);
    EXPECT_TRUE(loaders.last()->started);
    // Three were asked for: one is running and no longer counts as pending, two wait.
    EXPECT_EQ(2u, feed->pendingRequests().size());

    // The queue is not run here: storing the URL, announcing it and starting the next load all
    // happen within this call.
    loaders.last()->succeed(FakeDocument::make(), L"http://cdn.test/v0.mp4");
    EXPECT_EQ(std::vector<std::wstring>({L"v.0 hiResContentUrls"}), log.loaded);
    EXPECT_EQ(std::vector<std::wstring>({L"http://cdn.test/v0.mp4"}),
              feed->items()[0]->getStringList(kHiRes));
    EXPECT_EQ(ContentItem::Present, feed->items()[0]->propertyState(kHiRes));
    ASSERT_EQ(2u, loaders.made.size());
    EXPECT_EQ(detailUrl(1), loaders.made[1].url);

    // A failed detail page is reported and the queue goes on.
    testing::internal::CaptureStdout();
    loaders.last()->fail();
    EXPECT_EQ("RelativePagingTwoPassContentFeed::detailDomFailed\n", testing::internal::GetCapturedStdout());
    // A failure leaves the state at Loading and announces nothing, so the log still has its one
    // entry.
    EXPECT_EQ(ContentItem::Loading, feed->items()[1]->propertyState(kHiRes));
    ASSERT_EQ(3u, loaders.made.size());
    EXPECT_EQ(detailUrl(2), loaders.made[2].url);
    EXPECT_EQ(1u, log.loaded.size());
}

TEST_F(TwoPassTest, OtherKeysLeaveTheQueueUnanswered)
{
    request(0, {L"title"});
    EXPECT_TRUE(feed->pendingRequests().empty());
    EXPECT_TRUE(loaders.made.empty());
    // Asking alone marks the property Loading, although this key never reaches the detail queue.
    EXPECT_EQ(ContentItem::Loading, feed->items()[0]->propertyState(L"title"));
    EXPECT_TRUE(log.loaded.empty());
}

TEST_F(TwoPassTest, ARequestBehindAnUnloadableKeyIsStillServed)
{
    request(0, {kHiRes});
    request(1, {L"title"});
    request(2, {kHiRes});
    ASSERT_EQ(1u, loaders.made.size());
    loaders.last()->succeed(FakeDocument::make(), L"v0");
    ASSERT_EQ(2u, loaders.made.size());
    // The second load is for item 2, as item 1 never took a place in the queue.
    EXPECT_EQ(detailUrl(2), loaders.made[1].url);
    EXPECT_TRUE(feed->pendingRequests().empty());
}

TEST_F(TwoPassTest, WithdrawingARequestWhoseDetailPageLoadsLetsTheLoadFinish)
{
    ContentItemRequest& running = request(0, {kHiRes});
    const auto item = feed->items()[0];
    // False means the request could not be taken back, since its load has already begun.
    EXPECT_FALSE(feed->cancelItemRequest(&running, kHiRes));
    running.setKeys({});
    EXPECT_EQ(ContentItem::Loading, item->propertyState(kHiRes));
    EXPECT_FALSE(loaders.last()->released);
    loaders.last()->succeed(FakeDocument::make(), L"v0");
    EXPECT_EQ(std::vector<std::wstring>({L"v0"}), item->getStringList(kHiRes));
}

TEST_F(TwoPassTest, WithdrawingAQueuedRequestSkipsIt)
{
    request(0, {kHiRes});
    ContentItemRequest& queued = request(1, {kHiRes});
    request(2, {kHiRes});
    queued.setKeys({});
    // Unlike a running request, a queued one puts the property back to Unknown when withdrawn.
    EXPECT_EQ(ContentItem::Unknown, feed->items()[1]->propertyState(kHiRes));
    loaders.last()->succeed(FakeDocument::make(), L"v0");
    ASSERT_EQ(2u, loaders.made.size());
    EXPECT_EQ(detailUrl(2), loaders.made[1].url);
}

TEST_F(TwoPassTest, AFinishedDetailLoadDoesNotMakeThePageLoadForgotten)
{
    // A page load and a detail load run together; the detail loader is
    // destroyed first.
    feed->ensureRange(IndexRange(0, 10));
    // Only four items are stored, so a range up to 10 needs the next page.
    ASSERT_EQ(1u, loaders.made.size());
    FakeDomLoader* page = loaders.last();
    EXPECT_EQ(kNext, page->url());
    request(0, {kHiRes});
    FakeDomLoader* detail = loaders.last();
    detail->succeed(FakeDocument::make(), L"v0");
    // Running the queue destroys the finished detail loader, while the page loader has to stay
    // known to the feed.
    queue.runUntilIdle();
    EXPECT_EQ(nullptr, loaders.forUrl(detailUrl(0)));
    EXPECT_TRUE(feed->isLoading());

    // A wider range must not start the same page again.
    feed->ensureRange(IndexRange(0, 20));
    // Time for a delayed page load to start, if one had been scheduled; the count stays at one
    // page and one detail load.
    clock.step(0.5);
    queue.runUntilIdle();
    EXPECT_EQ(2u, loaders.made.size());
    page->succeed(makePage(L"w", 4, kFirst, L""));
    EXPECT_EQ(8, feed->windowEnd());
    EXPECT_EQ(8u, feed->items().size());
}

TEST_F(TwoPassTest, ADetailLoadFinishingWhileAPageLoadRunsChangesNoPage)
{
    request(0, {kHiRes});
    FakeDomLoader* detail = loaders.last();
    feed->ensureRange(IndexRange(0, 10));
    FakeDomLoader* page = loaders.last();
    // Had the range started nothing, last() would still give the detail loader and the checks
    // below would prove nothing.
    ASSERT_NE(detail, page);
    detail->succeed(FakeDocument::make(), L"v0");
    EXPECT_EQ(4, feed->windowEnd());
    EXPECT_FALSE(page->released);
    EXPECT_TRUE(feed->isLoading());
    page->succeed(makePage(L"w", 4, kFirst, L""));
    EXPECT_EQ(8, feed->windowEnd());
}

} // namespace
