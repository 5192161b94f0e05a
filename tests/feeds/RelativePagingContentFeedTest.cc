// test-labels: feeds-core hostile-input
#include "feeds/RelativePagingContentFeed.h"

#include "core/utils/TextUtils.h"
#include "feeds/PagingTestFeed.h"
#include "platform/shim/net/FeedLog.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kFirst = L"http://site.test/results?page=1";
const std::wstring kNext = L"http://site.test/results?page=2";
const std::wstring kThird = L"http://site.test/results?page=3";
const std::wstring kPrevious = L"http://site.test/results?page=0";

// Counts updates and remembers the sender as a bare pointer, for identity checks only. A shared
// pointer here would keep the feed alive and spoil the lifetime test.
class UpdateCounter : public sigslot::has_slots<> {
public:
    void onUpdated(const ContentFeed::Ptr& feed)
    {
        ++count;
        last = feed.get();
    }
    int count = 0;
    const ContentFeed* last = nullptr;
};

class PagingTest : public ::testing::Test {
protected:
    // The feed takes a reference to loaders, which works because loaders is declared before feed:
    // it is built earlier and destroyed later.
    PagingTest() : feed(boost::make_shared<PagingTestFeed>(loaders, kFirst))
    {
        feed->updated.connect(&updates, &UpdateCounter::onUpdated);
    }
    ~PagingTest() override
    {
        // A test may already have dropped the feed. Otherwise loading is stopped first, since a
        // waiting timer or running load holds its own reference and would outlive the reset.
        if (feed)
            feed->stopLoading();
        feed.reset();
        // Released loaders go away when the queue runs, so the check for live loaders has to come
        // after this.
        queue.runUntilIdle();
        EXPECT_TRUE(loaders.live.empty());
    }

    // Lets the clock run and the program's thread do what became due.
    void wait(double seconds)
    {
        // Time moves first and the queue runs afterwards, so a timer that falls due exactly at the
        // end of the step still fires within this call.
        clock.step(seconds);
        queue.runUntilIdle();
    }

    // Lists addresses in the order the loaders were created, including those that failed or were
    // released, so retries show up as repeats.
    std::vector<std::wstring> madeUrls() const
    {
        std::vector<std::wstring> urls;
        for (const auto& made : loaders.made)
            urls.push_back(made.url);
        return urls;
    }

    ManualThreadQueue queue;
    TestClock clock;
    FakeLoaders loaders;
    UpdateCounter updates;
    boost::shared_ptr<PagingTestFeed> feed;
};

TEST_F(PagingTest, AFirstPageFromTheBrowserSetsTheWindowAndEmitsNothing)
{
    feed->loadFromDocument(makePage(L"p1", 20, L"", kNext), kFirst);
    EXPECT_EQ(0, feed->windowFirst());
    EXPECT_EQ(20, feed->windowEnd());
    EXPECT_EQ(0, feed->knownFirst());
    // INT_MAX means the end is not known yet, because the page has a next link. Without a previous
    // link, the first index is known to be 0.
    EXPECT_EQ(INT_MAX, feed->knownEnd());
    EXPECT_EQ(kFirst, feed->items()[0]->getString(L"feedUri"));
    EXPECT_EQ(0, updates.count);
    EXPECT_EQ(0, feed->startItemCalls);
    EXPECT_TRUE(loaders.made.empty());
    EXPECT_FALSE(feed->isLoadScheduled());
}

TEST_F(PagingTest, TheFirstRangeLoadsAtOnceAndARepeatDoesNothing)
{
    feed->loadFromDocument(makePage(L"p1", 20, L"", kNext), kFirst);
    // The window holds 0 to 20, so 10 items are missing after it and none before. The next page is
    // requested at once, without the half-second pause.
    feed->ensureRange(IndexRange(10, 30));
    EXPECT_EQ(10, feed->wantedFirst());
    EXPECT_EQ(30, feed->wantedEnd());
    ASSERT_EQ(std::vector<std::wstring>({kNext}), madeUrls());
    EXPECT_TRUE(loaders.last()->started);
    EXPECT_TRUE(loaders.last()->parseAsHtml());
    EXPECT_EQ(RelativePagingContentFeed::NextPage, feed->direction());
    EXPECT_FALSE(feed->isFirstRequestPending());

    // Neither call widens the wanted range 10 to 30: one repeats it and the other lies inside it.
    // No second loader is made.
    feed->ensureRange(IndexRange(10, 30));
    feed->ensureRange(IndexRange(12, 25));
    EXPECT_EQ(1u, loaders.made.size());

    loaders.last()->succeed(makePage(L"p2", 20, kFirst, kThird));
    // 20 items from the first page and 20 from the second put the end at 40.
    EXPECT_EQ(40, feed->windowEnd());
    EXPECT_EQ(1, updates.count);
    EXPECT_EQ(feed.get(), updates.last);
    EXPECT_EQ(1, feed->startItemCalls);
    EXPECT_EQ(kNext, feed->items()[20]->getString(L"feedUri"));
    // The window now covers the wanted range: the next scheduled load finds
    // nothing to do.
    wait(0.5);
    EXPECT_EQ(1u, loaders.made.size());
}

TEST_F(PagingTest, AnEmptyFeedLoadsItsUrlFirstAndWaitsBetweenPages)
{
    // With pages of 10, 10 and 3 items the window ends at 10, then 20, then 23, so the range to 25
    // needs three loads.
    feed->ensureRange(IndexRange(0, 25));
    ASSERT_EQ(std::vector<std::wstring>({kFirst}), madeUrls());
    EXPECT_EQ(RelativePagingContentFeed::FirstPage, feed->direction());
    loaders.last()->succeed(makePage(L"p1", 10, L"", kNext));
    EXPECT_EQ(10, feed->windowEnd());
    EXPECT_EQ(0, feed->knownFirst());
    EXPECT_TRUE(feed->isLoadScheduled());

    // The pause between pages is half a second: 0.49 s is too short, and the further 0.01 s
    // completes it.
    wait(0.49);
    EXPECT_EQ(1u, loaders.made.size());
    wait(0.01);
    ASSERT_EQ(std::vector<std::wstring>({kFirst, kNext}), madeUrls());
    loaders.last()->succeed(makePage(L"p2", 10, kFirst, kThird));
    wait(0.5);
    ASSERT_EQ(3u, loaders.made.size());
    // The last page has no next link: the end is known.
    loaders.last()->succeed(makePage(L"p3", 3, kNext, L""));
    // The wanted 25 is never reached. The missing next link fixes the end at 23, which stops
    // further loads.
    EXPECT_EQ(23, feed->windowEnd());
    EXPECT_EQ(23, feed->knownEnd());
    EXPECT_EQ(3, updates.count);
    wait(0.5);
    EXPECT_EQ(3u, loaders.made.size());
    // Ranges past the known end are clipped to it.
    feed->ensureRange(IndexRange(20, 100));
    wait(1.0);
    EXPECT_EQ(3u, loaders.made.size());
}

// Index 0 stays with the first item of the page the feed was opened on, so pages loaded backwards
// are numbered below it.
TEST_F(PagingTest, APreviousPageGetsNegativeIndices)
{
    feed->loadFromDocument(makePage(L"p1", 5, kPrevious, kNext), kFirst);
    EXPECT_EQ(INT_MIN, feed->knownFirst());
    // The window is 0 to 5, so five items are missing before it and none after, which selects the
    // previous page.
    feed->ensureRange(IndexRange(-5, 5));
    ASSERT_EQ(std::vector<std::wstring>({kPrevious}), madeUrls());
    EXPECT_EQ(RelativePagingContentFeed::PreviousPage, feed->direction());
    loaders.last()->succeed(makePage(L"p0", 4, L"", kFirst));
    // Four items are put in front, at -4 to -1. That page has no previous link, so -4 is also the
    // known first index.
    EXPECT_EQ(-4, feed->windowFirst());
    EXPECT_EQ(5, feed->windowEnd());
    EXPECT_EQ(-4, feed->knownFirst());
    // The page's own next link changes nothing when loading backwards.
    EXPECT_EQ(kNext, feed->nextPageLink());
    // The list itself counts from 0: position 0 holds index -4, and position 4 holds index 0, the
    // old first item.
    EXPECT_EQ(L"p0.0", feed->items()[0]->getString(L"id"));
    EXPECT_EQ(L"p1.0", feed->items()[4]->getString(L"id"));
    int index = 0;
    // "p0.1" is at position 1 in the list, and -4 + 1 gives index -3.
    ASSERT_TRUE(feed->indexOfItem(feed->itemById(L"p0.1"), index));
    EXPECT_EQ(-3, index);
}

TEST_F(PagingTest, EqualNeedOnBothSidesLoadsForward)
{
    feed->loadFromDocument(makePage(L"p1", 10, kPrevious, kNext), kFirst);
    // The window 0 to 10 lacks five items on either side, and the tie goes to the next page.
    feed->ensureRange(IndexRange(-5, 15));
    EXPECT_EQ(std::vector<std::wstring>({kNext}), madeUrls());
    EXPECT_EQ(RelativePagingContentFeed::NextPage, feed->direction());
}

TEST_F(PagingTest, ALinkBackToThePageItselfEndsTheList)
{
    struct Case {
        const wchar_t* next;
        bool ends;
    };
    // A link counts as the page itself even if it adds a fragment or differs in letter case, in
    // the host or in the query. An empty link ends the list too.
    const Case cases[] = {
        {L"http://site.test/results?page=1#more", true},
        {L"HTTP://SITE.TEST/results?PAGE=1", true},
        {L"http://site.test/results?page=1", true},
        {L"http://site.test/results?page=2", false},
        {L"", true},
    };
    for (const Case& c : cases) {
        FakeLoaders own;
        auto pageFeed = boost::make_shared<PagingTestFeed>(own, kFirst);
        pageFeed->loadFromDocument(makePage(L"p1", 3, L"", c.next), kFirst);
        // When the list ends, the end is the item count, 3, and the stored next link is emptied so
        // that nothing can follow it.
        EXPECT_EQ(c.ends ? 3 : INT_MAX, pageFeed->knownEnd()) << c.next;
        EXPECT_EQ(c.ends ? L"" : std::wstring(c.next), pageFeed->nextPageLink()) << c.next;
    }
}

TEST_F(PagingTest, AFirstPageWithoutItemsOrThatFailsToParseEndsBothWays)
{
    // Both links are present but are not followed, because a first page without items closes the
    // list in both directions at 0.
    feed->loadFromDocument(makePage(L"p1", 0, kPrevious, kNext), kFirst);
    EXPECT_EQ(0, feed->knownFirst());
    EXPECT_EQ(0, feed->knownEnd());

    FakeLoaders own;
    auto broken = boost::make_shared<PagingTestFeed>(own, kFirst);
    // The root is not "page", so parsePage returns false, with the same result as a page without
    // items.
    broken->loadFromDocument(FakeDocument::make(L"html"), kFirst);
    EXPECT_EQ(0, broken->knownFirst());
    EXPECT_EQ(0, broken->knownEnd());
    EXPECT_TRUE(broken->items().empty());
}

TEST_F(PagingTest, FourFailuresInARowGiveUpWithOneUpdate)
{
    feed->loadFromDocument(makePage(L"p1", 10, kPrevious, kNext), kFirst);
    feed->ensureRange(IndexRange(0, 30));
    // Each of the first three failures releases its loader and, half a second later, leads to a
    // new request for the same address. No update is emitted meanwhile.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        loaders.last()->fail();
        EXPECT_EQ(attempt, feed->consecutiveFailures());
        EXPECT_TRUE(loaders.last()->released);
        wait(0.5);
        ASSERT_EQ(static_cast<size_t>(attempt + 1), loaders.made.size());
        EXPECT_EQ(kNext, loaders.made.back().url);
    }
    EXPECT_EQ(0, updates.count);
    // The fourth failure in a row ends the retries. The update tells listeners that loading is
    // over although no items came.
    loaders.last()->fail();
    EXPECT_EQ(1, updates.count);
    EXPECT_EQ(1, feed->startItemCalls);
    // Giving up closes both directions: the first index becomes 0 although the page had a previous
    // link that was never tried.
    EXPECT_EQ(0, feed->knownFirst());
    EXPECT_EQ(10, feed->knownEnd());
    EXPECT_EQ(0, feed->windowFirst());
    EXPECT_EQ(10, feed->windowEnd());
    // Nothing further in either direction.
    feed->ensureRange(IndexRange(-20, 40));
    wait(2.0);
    EXPECT_EQ(4u, loaders.made.size());
}

TEST_F(PagingTest, APageLoadWithItsRetriesGivesUpNinetySecondsAfterItsFirstRequest)
{
    feed->loadFromDocument(makePage(L"p1", 10, kPrevious, kNext), kFirst);
    feed->ensureRange(IndexRange(0, 30));
    EXPECT_EQ(loaders.last()->deadlineSeconds(), HttpRequest::kDocumentDeadlineSeconds);
    // The first request runs to its deadline.
    wait(60.0);
    // The failure comes at 60 s and the retry starts at 60.5 s, which leaves 90 - 60.5 = 29.5 s.
    loaders.last()->fail();
    wait(0.5);
    ASSERT_EQ(2u, loaders.made.size());
    // The retry has what is left of the 90 s.
    EXPECT_DOUBLE_EQ(loaders.last()->deadlineSeconds(), 29.5);
    // This brings the total to 90 s. The feed gives up after two failures, so the time limit
    // applies before the limit of four.
    wait(29.5);
    loaders.last()->fail();
    wait(0.5);
    EXPECT_EQ(2u, loaders.made.size()) << "no request past 90 s";
    EXPECT_EQ(1, updates.count);
    EXPECT_EQ(10, feed->knownEnd());
}

TEST_F(PagingTest, ASuccessResetsTheFailureCount)
{
    feed->loadFromDocument(makePage(L"p1", 10, L"", kNext), kFirst);
    feed->ensureRange(IndexRange(0, 40));
    // Three failures are one short of giving up, so the load that follows can still succeed and
    // set the count back to 0.
    for (int attempt = 0; attempt < 3; ++attempt) {
        loaders.last()->fail();
        wait(0.5);
    }
    EXPECT_EQ(3, feed->consecutiveFailures());
    loaders.last()->succeed(makePage(L"p2", 10, kFirst, kThird));
    EXPECT_EQ(0, feed->consecutiveFailures());
    wait(0.5);
    EXPECT_EQ(kThird, loaders.made.back().url);
    // Six requests have failed by the end of this loop, but only three since the success, so the
    // feed keeps trying.
    for (int attempt = 0; attempt < 3; ++attempt) {
        loaders.last()->fail();
        wait(0.5);
    }
    // The one update came from the second page. Giving up would have added another and replaced
    // INT_MAX with a known end.
    EXPECT_EQ(1, updates.count);
    EXPECT_EQ(INT_MAX, feed->knownEnd());
    EXPECT_FALSE(loaders.last()->released);
}

TEST_F(PagingTest, APageThatArrivedButDidNotParseGivesUpAtOnce)
{
    // A body that is not a document, or an empty one.
    for (const std::wstring& body : {std::wstring(L"<<<not a page"), std::wstring()}) {
        FakeLoaders own;
        UpdateCounter ownUpdates;
        auto pageFeed = boost::make_shared<PagingTestFeed>(own, kFirst);
        pageFeed->updated.connect(&ownUpdates, &UpdateCounter::onUpdated);
        pageFeed->loadFromDocument(makePage(L"p1", 10, L"", kNext), kFirst);
        pageFeed->ensureRange(IndexRange(0, 30));
        // Unlike a failed request, a body that does not parse is not retried: one delivery gives
        // the update, the known end and the release.
        own.last()->unparsable(body);
        EXPECT_EQ(1, ownUpdates.count);
        EXPECT_EQ(10, pageFeed->knownEnd());
        EXPECT_TRUE(own.last()->released);
        wait(1.0);
        EXPECT_EQ(1u, own.made.size());
        // The feed goes first, then the queue runs, so that leftover work finishes while this
        // round's own loaders object still exists.
        pageFeed.reset();
        queue.runUntilIdle();
    }
}

TEST_F(PagingTest, AStoredPageWithoutItemsSchedulesNothingUntilAWiderRange)
{
    feed->loadFromDocument(makePage(L"p1", 10, kPrevious, kNext), kFirst);
    // The window 0 to 10 lacks 10 items before it and 20 after it, so the larger need picks the
    // next page.
    feed->ensureRange(IndexRange(-10, 30));
    ASSERT_EQ(kNext, loaders.made.back().url);
    loaders.last()->succeed(makePage(L"p2", 0, kFirst, kThird));
    // The empty page has a next link, yet the end is fixed at 10, as with an empty first page.
    EXPECT_EQ(10, feed->knownEnd());
    // The wanted range still reaches before the window, but nothing loads.
    wait(2.0);
    EXPECT_EQ(1u, loaders.made.size());
    // This lies inside the range already wanted, -10 to 30, so it counts as a repeat and starts
    // nothing.
    feed->ensureRange(IndexRange(-5, 10));
    wait(2.0);
    EXPECT_EQ(1u, loaders.made.size());
    // Reaching to -15 goes beyond the wanted range and starts loading again, but only after the
    // half-second pause, hence no new loader yet.
    feed->ensureRange(IndexRange(-15, 10));
    EXPECT_EQ(1u, loaders.made.size());
    wait(0.5);
    ASSERT_EQ(2u, loaders.made.size());
    EXPECT_EQ(kPrevious, loaders.made.back().url);
}

TEST_F(PagingTest, ARangeAskedWhileAPageIsAnnouncedIsNotLost)
{
    // The viewer asks for more from inside `updated`, after a page without
    // items ended the list forward.
    struct Asker : sigslot::has_slots<> {
        boost::shared_ptr<PagingTestFeed> feed;
        // Runs inside the feed's own emit. The request must survive whatever the feed does with
        // its schedule once the emit returns.
        void onUpdated(const ContentFeed::Ptr&) { feed->ensureRange(IndexRange(-10, 10)); }
    } asker;
    feed->loadFromDocument(makePage(L"p1", 10, kPrevious, kNext), kFirst);
    feed->ensureRange(IndexRange(0, 20));
    asker.feed = feed;
    feed->updated.connect(&asker, &Asker::onUpdated);
    loaders.last()->succeed(makePage(L"p2", 0, kFirst, L""));
    // The slot object holds a strong reference to the feed, so it is cleared once the update has
    // been delivered.
    asker.feed.reset();
    wait(0.5);
    ASSERT_EQ(2u, loaders.made.size());
    EXPECT_EQ(kPrevious, loaders.made.back().url);
}

TEST_F(PagingTest, ALaterRangeWaitsForTheRunningLoad)
{
    feed->loadFromDocument(makePage(L"p1", 10, kPrevious, kNext), kFirst);
    feed->ensureRange(IndexRange(0, 20));
    // Widens the range while the next page is loading. The new need is only recorded, as a single
    // load runs at a time.
    feed->ensureRange(IndexRange(-30, 20));
    EXPECT_EQ(1u, loaders.made.size());
    // Fills the window to 20 and ends the list forward, which leaves the 30 items before index 0
    // as the remaining need.
    loaders.last()->succeed(makePage(L"p2", 10, kFirst, L""));
    wait(0.5);
    // The running load finished the forward need; the next one goes back.
    ASSERT_EQ(2u, loaders.made.size());
    EXPECT_EQ(kPrevious, loaders.made.back().url);
}

TEST_F(PagingTest, StopLoadingDropsTheLoadAndTheTimer)
{
    feed->ensureRange(IndexRange(0, 30));
    // The pointer can still be read after stopLoading, because a released loader is not destroyed
    // until the queue runs.
    FakeDomLoader* loader = loaders.last();
    feed->stopLoading();
    EXPECT_TRUE(loader->released);
    EXPECT_FALSE(feed->isLoading());
    // The wanted range is cleared as well, so asking for the same range later counts as new and
    // not as a repeat.
    EXPECT_EQ(0, feed->wantedEnd());
    queue.runUntilIdle();
    EXPECT_TRUE(loaders.live.empty());
    EXPECT_EQ(0, updates.count);
}

// Each try of the first page is told outside as it ends, in the viewer's
// words; a viewer that stops showing the feed ends its tries, and a later
// range loads again.
TEST_F(PagingTest, EachFirstPageTryIsToldAndTheViewersStopEndsTheTries)
{
    shim::FeedLog::mark();
    std::string cause;
    feed->ensureRange(IndexRange(0, 30));
    EXPECT_FALSE(shim::FeedLog::latestTry(toUtf8(kFirst), cause)) << "no try has ended";
    loaders.last()->fail();
    ASSERT_TRUE(shim::FeedLog::latestTry(toUtf8(kFirst), cause));
    EXPECT_EQ(cause, "The server did not answer.");
    EXPECT_TRUE(feed->isLoadScheduled()) << "a retry waits";

    // Cancels the waiting retry without an update and without closing the list, so the same range
    // can be asked for again below.
    feed->stop();
    EXPECT_FALSE(feed->isLoadScheduled());
    EXPECT_FALSE(feed->isLoading());
    wait(2.0);
    EXPECT_EQ(1u, loaders.made.size());
    EXPECT_EQ(0, updates.count);

    feed->ensureRange(IndexRange(0, 30));
    wait(0.5);
    ASSERT_EQ(2u, loaders.made.size());
    loaders.last()->succeed(makePage(L"p1", 10, L"", L""));
    // A successful try is logged too, with an empty cause, and replaces the earlier failure as the
    // latest try.
    ASSERT_TRUE(shim::FeedLog::latestTry(toUtf8(kFirst), cause));
    EXPECT_EQ(cause, "") << "read";
}

TEST_F(PagingTest, ALoaderReleasedBetweenItsDeliveriesTakesItsPageAlong)
{
    feed->ensureRange(IndexRange(0, 30));
    FakeDomLoader* loader = loaders.last();
    // Delivery has two steps, parsed and then ready. Stopping between them means the second step
    // must not store the page or emit an update.
    loader->parsed(makePage(L"p1", 10, L"", kNext));
    feed->stopLoading();
    loader->ready(makePage(L"p1", 10, L"", kNext));
    queue.runUntilIdle();
    EXPECT_EQ(0, updates.count);
    EXPECT_TRUE(feed->items().empty());
    // LeakSanitizer checks that the parsed page went with the loader.
}

TEST_F(PagingTest, APendingTimerAndARunningLoadKeepTheFeedAlive)
{
    // A weak pointer watches the feed without keeping it alive, so expiry shows when the last
    // owner has let go.
    boost::weak_ptr<PagingTestFeed> watch = feed;
    feed->ensureRange(IndexRange(0, 30));
    loaders.last()->succeed(makePage(L"p1", 10, L"", kNext));
    // Drops the test's only strong reference. From here the feed is held by the waiting timer, and
    // then by the running load.
    feed.reset();
    queue.runUntilIdle();
    EXPECT_FALSE(watch.expired());
    wait(0.5);
    ASSERT_EQ(2u, loaders.made.size());
    EXPECT_FALSE(watch.expired());
    loaders.last()->succeed(makePage(L"p2", 10, kFirst, L""));
    queue.runUntilIdle();
    // Storing the page scheduled one more load, and that timer still holds the feed even though
    // the list is already complete at 20 items.
    EXPECT_FALSE(watch.expired());
    // The load after a stored page finds nothing more to do and lets go.
    wait(0.5);
    EXPECT_EQ(2u, loaders.made.size());
    EXPECT_TRUE(watch.expired());
}

// A feed whose parse also finds the page's alternate link, which it may
// only apply on the program's thread.
class AlternateLinkFeed : public PagingTestFeed {
public:
    struct Page : ParsedPage {
        std::wstring alternate;
    };

    using PagingTestFeed::PagingTestFeed;

    // Only fills the page object and leaves the feed unchanged, because this runs on the loader's
    // thread. applyParsedPage carries the link over later.
    std::unique_ptr<ParsedPage> parseDocument(const boost::shared_ptr<DomDocument>& document,
                                              const std::wstring& pageUrl) override
    {
        std::unique_ptr<Page> page(new Page);
        page->ok = parsePage(document, pageUrl, page->previousUrl, page->nextUrl, page->items);
        page->alternate = document->documentElement()->getAttribute(L"alternate");
        return page;
    }
    void applyParsedPage(ParsedPage& page) override
    {
        // Records where the window ended before this page was added, which proves that applying
        // comes before storing.
        windowEndWhenApplied.push_back(windowEnd());
        // The cast holds because parseDocument in this class creates its pages as Page.
        setAlternateLink(static_cast<Page&>(page).alternate);
    }

    std::vector<int> windowEndWhenApplied;
};

// Reads the link at the moment of the update, so a link applied after the announcement would show
// up as the old value.
class LinkAtUpdate : public sigslot::has_slots<> {
public:
    void onUpdated(const ContentFeed::Ptr& feed) { links.push_back(feed->alternateLink()); }
    std::vector<std::wstring> links;
};

TEST_F(PagingTest, AFeedAppliesItsOwnParseResultsBeforeThePageIsStoredAndAnnounced)
{
    auto own = boost::make_shared<AlternateLinkFeed>(loaders, kFirst);
    LinkAtUpdate seen;
    own->updated.connect(&seen, &LinkAtUpdate::onUpdated);

    auto first = makePage(L"p1", 3, L"", kNext);
    first->root()->setAttribute(L"alternate", L"http://site.test/about");
    own->loadFromDocument(first, kFirst);
    EXPECT_EQ(L"http://site.test/about", own->alternateLink());

    own->ensureRange(IndexRange(0, 6));
    auto second = makePage(L"p2", 3, kFirst, L"");
    second->root()->setAttribute(L"alternate", L"http://site.test/about-2");
    FakeDomLoader* loader = loaders.last();
    // Runs the parse step alone. The new link is in the page object, and the feed still shows the
    // first one.
    loader->parsed(second);
    // Parsed on the loader's thread, not yet applied.
    EXPECT_EQ(L"http://site.test/about", own->alternateLink());
    loader->ready(second);
    // There is one entry because loadFromDocument emits no update. It holds the new link, so
    // applying came before the announcement.
    EXPECT_EQ(std::vector<std::wstring>({L"http://site.test/about-2"}), seen.links);
    // The first page was applied to an empty window, end 0, and the second when three items were
    // stored.
    EXPECT_EQ(std::vector<int>({0, 3}), own->windowEndWhenApplied);
    EXPECT_EQ(6, own->windowEnd());
    // The fixture's destructor stops only its own feed, so this one must be stopped here or its
    // pending timer would keep it alive.
    own->stopLoading();
}

} // namespace
