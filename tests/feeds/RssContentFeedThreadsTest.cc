// test-labels: feeds-syndication threads
#include "feeds/RssContentFeed.h"

#include "feeds/ContentItem.h"
#include "platform/shim/msg/IdleWait.h"
#include "support/FakeLoadingFeed.h"
#include "support/FeedFixtures.h"
#include "support/PlatformTesting.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <thread>

using namespace tesvara;
using namespace tesvara::test;

namespace {

typedef FakeLoadingFeed<RssContentFeed> TestRssFeed;

} // namespace

// The page is parsed on another thread while the program's thread reads the
// feed; the channel's findings reach the feed only with the stored page.
TEST(RssContentFeedThreads, ParsingOnTheLoaderThreadLeavesTheFeedAlone)
{
    ManualThreadQueue queue;
    TestClock clock;
    FakeLoaders loaders;
    auto feed = boost::make_shared<TestRssFeed>(loaders, L"http://feeds.example.com/paged-1.xml");
    feed->ensureRange(IndexRange(0, 10));
    FakeDomLoader* loader = loaders.last();
    ASSERT_TRUE(loader);
    const boost::shared_ptr<DomDocument> document = xmlFixture("feeds/paged-1.xml");

    std::thread parser([&] { loader->parsed(document); });
    // Meanwhile the program's thread reads what the parse must not write.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(feed->alternateLink().empty());
        EXPECT_TRUE(feed->iconUrl().empty());
        EXPECT_TRUE(feed->items().empty());
    }
    parser.join();
    EXPECT_TRUE(feed->alternateLink().empty());

    loader->ready(document);
    queue.runUntilIdle();
    EXPECT_EQ(feed->alternateLink(), L"http://www.example.com/album");
    EXPECT_EQ(feed->items().size(), 2u);
    // The items the parse thread made belong to the feed.
    EXPECT_EQ(feed->items()[0]->feed(), feed);

    feed->stopLoading();
    feed.reset();
    // What the feed started (its icon's fetch) reports before its queue goes.
    EXPECT_TRUE(finishOutsideWork(queue));
}
