// test-labels: documents-real-world
// Pages whose links lead back to pages already loaded: each page loads once
// and the list ends, whichever way the loop is met.
#include "feeds/RelativePagingContentFeed.h"

#include "feeds/PagingTestFeed.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kA = L"http://site.test/album?page=a";
const std::wstring kB = L"http://site.test/album?page=b";
const std::wstring kC = L"http://site.test/album?page=c";

struct Page {
    std::wstring previous;
    std::wstring next;
};

class PagingLoopsTest : public ::testing::Test {
protected:
    ~PagingLoopsTest() override
    {
        if (feed)
            feed->stopLoading();
        feed.reset();
        queue.runUntilIdle();
    }

    // Opens the feed at its first page and answers every load from the
    // pages until no load is left; the number of loads of each page.
    std::map<std::wstring, int> pageThrough(const std::map<std::wstring, Page>& pages, const IndexRange& range)
    {
        feed = boost::make_shared<PagingTestFeed>(loaders, kA);
        feed->ensureRange(range);
        std::map<std::wstring, int> loads;
        for (int round = 0; round < 50; ++round) {
            FakeDomLoader* loader = loaders.last();
            if (loader && loader->started && !loader->delivered && !loader->released) {
                const std::wstring url = loader->url();
                ++loads[url];
                const auto found = pages.find(url);
                if (found == pages.end()) {
                    loader->fail();
                } else {
                    const std::wstring name = url.substr(url.size() - 1);
                    loader->succeed(makePage(name, 2, found->second.previous, found->second.next));
                }
            }
            clock.step(0.5);
            queue.runUntilIdle();
        }
        return loads;
    }

    std::vector<std::wstring> itemIds() const
    {
        std::vector<std::wstring> ids;
        for (const ContentFeed::ItemPtr& item : feed->items())
            ids.push_back(item->getString(L"id"));
        return ids;
    }

    ManualThreadQueue queue;
    TestClock clock;
    FakeLoaders loaders;
    boost::shared_ptr<PagingTestFeed> feed;
};

} // namespace

TEST_F(PagingLoopsTest, ATwoPageLoopEndsAfterEachPageOnce)
{
    const auto loads = pageThrough({{kA, {L"", kB}}, {kB, {kA, kA + L"#again"}}}, IndexRange(0, 100));
    EXPECT_EQ(loads, (std::map<std::wstring, int>{{kA, 1}, {kB, 1}}));
    EXPECT_EQ(itemIds(), (std::vector<std::wstring>{L"a.0", L"a.1", L"b.0", L"b.1"}));
    EXPECT_EQ(feed->knownFirst(), 0);
    EXPECT_EQ(feed->knownEnd(), 4);
}

TEST_F(PagingLoopsTest, AThreePageLoopEndsAfterEachPageOnce)
{
    const auto loads = pageThrough({{kA, {L"", kB}}, {kB, {kA, kC}}, {kC, {kB, L"HTTP://SITE.TEST/album?PAGE=A"}}},
                                   IndexRange(0, 100));
    EXPECT_EQ(loads, (std::map<std::wstring, int>{{kA, 1}, {kB, 1}, {kC, 1}}));
    EXPECT_EQ(itemIds(), (std::vector<std::wstring>{L"a.0", L"a.1", L"b.0", L"b.1", L"c.0", L"c.1"}));
    EXPECT_EQ(feed->knownEnd(), 6);
}

TEST_F(PagingLoopsTest, ALoopMetFromBothSidesEndsBothWays)
{
    // A's previous page is C, whose previous page is B, A's next page: going
    // back reaches B, which the forward link then names.
    const auto loads = pageThrough({{kA, {kC, kB}}, {kB, {kA, kC}}, {kC, {kB, kA}}}, IndexRange(INT_MIN, INT_MAX));
    EXPECT_EQ(loads, (std::map<std::wstring, int>{{kA, 1}, {kB, 1}, {kC, 1}}));
    EXPECT_EQ(itemIds(), (std::vector<std::wstring>{L"b.0", L"b.1", L"c.0", L"c.1", L"a.0", L"a.1"}));
    EXPECT_EQ(feed->knownFirst(), -4);
    EXPECT_EQ(feed->knownEnd(), 2);
}

TEST_F(PagingLoopsTest, ASelfLinkStillEndsTheList)
{
    const auto loads = pageThrough({{kA, {kA, kA}}}, IndexRange(-100, 100));
    EXPECT_EQ(loads, (std::map<std::wstring, int>{{kA, 1}}));
    EXPECT_EQ(itemIds(), (std::vector<std::wstring>{L"a.0", L"a.1"}));
    EXPECT_EQ(feed->knownFirst(), 0);
    EXPECT_EQ(feed->knownEnd(), 2);
}
