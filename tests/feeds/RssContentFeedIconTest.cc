// test-labels: feeds-syndication threads
#include "feeds/RssContentFeed.h"

#include "render/BitmapSlice.h"
#include "support/BitmapLoaderFixture.h"
#include "support/FakeLoadingFeed.h"
#include "support/FeedFixtures.h"
#include "support/TestImages.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Checks which icon a syndication feed shows while its channel icon is being fetched and decoded.
// Pages are delivered by hand through fake loaders, but the icons are really downloaded from the
// fixture's test server. loadFirstPage connects a Signals recorder before the page arrives, so the
// recorded order tells whether the icon was ready before or after the page was announced.
typedef FakeLoadingFeed<RssContentFeed> TestRssFeed;

// The order in which a feed's signals came.
struct Signals : public sigslot::has_slots<> {
    std::vector<std::string> seen;
    void onUpdated(const ContentFeed::Ptr&) { seen.push_back("updated"); }
    void onIcon(const ContentFeed::Ptr&) { seen.push_back("icon"); }
};

} // namespace

class RssIconTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        // The base goes first, as the server and queue used here are its members.
        BitmapLoaderFixture::SetUp();
        // The atlas of the feed's first icon lies in the build's output folder.
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        server.serve("/feeds/icons/page-1.png", encodePng(2, 2, std::vector<Rgba>(4, Rgba{10, 20, 30, 255})),
                     "image/png");
        // Served although no feed should ask for it, so that the hit count of 0 means it was not
        // requested.
        server.serve("/feeds/icons/page-2.png", encodePng(1, 1, {Rgba{}}), "image/png");
    }

    void TearDown() override
    {
        // Loads stop before the feeds are released, and the queue runs out before the base takes
        // its parts down.
        for (auto& feed : feeds)
            feed->stopLoading();
        feeds.clear();
        queue.runUntilIdle();
        BitmapLoaderFixture::TearDown();
    }

    // A feed whose first page is the fixture, stored on this thread.
    boost::shared_ptr<TestRssFeed> loadFirstPage(const std::string& fixture, Signals& signals)
    {
        // The feed's address lies on the test server, so the icon link in the fixture resolves to
        // an image served there.
        feeds.push_back(boost::make_shared<TestRssFeed>(loaders, server.url("/feeds/paged-1.xml")));
        auto feed = feeds.back();
        feed->updated.connect(&signals, &Signals::onUpdated);
        feed->iconChanged.connect(&signals, &Signals::onIcon);
        // Far more than one page holds, which makes the feed go on to the second page by itself.
        feed->ensureRange(IndexRange(0, 100));
        loaders.last()->succeed(xmlFixture(fixture));
        return feed;
    }

    FakeLoaders loaders;
    std::vector<boost::shared_ptr<TestRssFeed>> feeds;
};

TEST_F(RssIconTest, TheChannelIconReplacesTheAtlasIconOnceLoaded)
{
    const BitmapSlice atlas = getUiPart("site.rss");
    ASSERT_TRUE(atlas.bitmap);
    Signals signals;
    auto feed = loadFirstPage("feeds/paged-1.xml", signals);
    EXPECT_EQ(feed->iconUrl(), server.url("/feeds/icons/page-1.png"));
    // The bitmap exists as soon as the page is stored, but icon() keeps giving the atlas part
    // until it is decoded.
    ASSERT_TRUE(feed->iconBitmap());
    EXPECT_EQ(feed->icon().bitmap, atlas.bitmap);
    EXPECT_EQ(signals.seen, std::vector<std::string>{"updated"});

    ASSERT_TRUE(waitLoaded({feed->iconBitmap()}));
    EXPECT_EQ(signals.seen, (std::vector<std::string>{"updated", "icon"}));
    EXPECT_EQ(feed->icon().bitmap, feed->iconBitmap());
    // The width of the 2x2 image served in SetUp, so the slice has taken its size from the new
    // bitmap.
    EXPECT_EQ(feed->icon().width, 2.0f);

    // A later page's icon is not looked at.
    const std::wstring page2 = server.url("/feeds/paged-2.xml");
    ASSERT_TRUE(runQueueUntil(queue, [&] { return loaders.forUrl(page2) != nullptr; }));
    loaders.forUrl(page2)->succeed(xmlFixture("feeds/paged-2.xml"));
    // Two items from the first page and one from the second.
    EXPECT_EQ(feed->items().size(), 3u);
    EXPECT_EQ(server.hits("/feeds/icons/page-2.png"), 0);
    EXPECT_EQ(feed->iconUrl(), server.url("/feeds/icons/page-1.png"));

    // Another feed naming a decoded icon has it before its page is announced.
    Signals second;
    auto other = loadFirstPage("feeds/paged-1.xml", second);
    // The bitmap is shared and already decoded, so the order is the reverse of the first feed's.
    EXPECT_EQ(second.seen, (std::vector<std::string>{"icon", "updated"}));
    EXPECT_EQ(other->icon().bitmap, feed->iconBitmap());
}

TEST_F(RssIconTest, AnIconThatFailsLeavesTheAtlasIcon)
{
    // Not an image: the download completes and the decode fails.
    server.serve("/feeds/icons/page-1.png", std::vector<uint8_t>{'n', 'o'}, "image/png");
    Signals signals;
    auto feed = loadFirstPage("feeds/paged-1.xml", signals);
    // The wait ends on failure as well as success, so the state is checked separately.
    ASSERT_TRUE(waitLoaded({feed->iconBitmap()}));
    EXPECT_EQ(feed->iconBitmap()->state(), Bitmap::Failed);
    EXPECT_EQ(feed->icon().bitmap, getUiPart("site.rss").bitmap);
    EXPECT_EQ(signals.seen, std::vector<std::string>{"updated"});
}
