// test-labels: feeds-syndication
#include "feeds/RssContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/ContentItemRequest.h"
#include "feeds/YouTubeVideoUrl.h"
#include "support/FakeDom.h"
#include "support/FakeLoadingFeed.h"
#include "support/FeedFixtures.h"
#include "support/PlatformTesting.h"
#include "ui/viewer/UIController.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <climits>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Runs an RSS feed through fake loaders and XML fixtures, from paging and channel data to
// start-item selection and the second pass for full-size URLs. The fixture's Observer records what
// the feed showed at the moment of each signal, so tests can check that data was in place before
// it was announced. Nothing moves by itself: a test delivers a page, then steps the clock and runs
// the queue to let follow-up work happen. Selection goes through the shared UIController, which
// has to be reset between tests.
const std::wstring kFeed = L"http://feeds.example.com/paged-1.xml";
const std::wstring kPage2 = L"http://feeds.example.com/paged-2.xml";

typedef FakeLoadingFeed<RssContentFeed> TestRssFeed;

// What the feed showed at each `updated`.
struct Observer : public sigslot::has_slots<> {
    // Values are copied at the time of the signal; reading the feed later would hide data that
    // came too late.
    struct Seen {
        std::wstring alternateLink;
        std::wstring iconUrl;
        size_t items;
    };
    std::vector<Seen> updates;
    std::vector<std::wstring> loadedKeys;

    void onUpdated(const ContentFeed::Ptr& feed)
    {
        // The signal hands over the base type, and iconUrl() belongs to the RSS feed.
        const auto* rss = dynamic_cast<const RssContentFeed*>(feed.get());
        updates.push_back({feed->alternateLink(), rss->iconUrl(), feed->items().size()});
    }
    void onLoaded(const ContentFeed::Ptr&, const ContentFeed::ItemPtr& item, const std::wstring& key)
    {
        loadedKeys.push_back(item->getString(L"id") + L":" + key);
    }
};

class RssFeedTest : public ::testing::Test {
protected:
    RssFeedTest() : feed(boost::make_shared<TestRssFeed>(loaders, kFeed))
    {
        feed->updated.connect(&observer, &Observer::onUpdated);
        feed->itemPropertyLoaded.connect(&observer, &Observer::onLoaded);
    }
    ~RssFeedTest() override
    {
        // The controller outlives the test and would otherwise keep a feed into the next one.
        UIController::instance()->setCurrentFeed(ContentFeed::Ptr());
        feed->stopLoading();
        feed.reset();
        queue.runUntilIdle();
        EXPECT_TRUE(loaders.live.empty());
    }

    void wait(double seconds)
    {
        // The clock has to move first, so that work which has become due is run by the queue in
        // the same call.
        clock.step(seconds);
        queue.runUntilIdle();
    }

    // Loads the first page (and, with `both`, the second).
    void loadPages(bool both)
    {
        // The first page has two items, so a range of one is met by it, while 100 calls for the
        // second page too.
        feed->ensureRange(IndexRange(0, both ? 100 : 1));
        // A failed ASSERT leaves only this helper and not the calling test, which then goes on
        // with fewer pages.
        ASSERT_TRUE(loaders.forUrl(kFeed));
        loaders.forUrl(kFeed)->succeed(xmlFixture("feeds/paged-1.xml"));
        queue.runUntilIdle();
        if (!both)
            return;
        wait(0.5);
        ASSERT_TRUE(loaders.forUrl(kPage2));
        loaders.forUrl(kPage2)->succeed(xmlFixture("feeds/paged-2.xml"));
        queue.runUntilIdle();
    }

    std::vector<std::wstring> ids() const
    {
        std::vector<std::wstring> out;
        for (const auto& item : feed->items())
            out.push_back(item->getString(L"id"));
        return out;
    }

    ManualThreadQueue queue;
    TestClock clock;
    FakeLoaders loaders;
    Observer observer;
    boost::shared_ptr<TestRssFeed> feed;
};

} // namespace

TEST_F(RssFeedTest, PagesThroughTheChannelLinksParsedAsXml)
{
    loadPages(true);
    ASSERT_EQ(loaders.made.size(), 2u);
    // Feed pages are asked for as XML, unlike the watch page of the second pass, which is parsed
    // as HTML.
    EXPECT_FALSE(loaders.made[0].html);
    EXPECT_FALSE(loaders.made[1].html);
    EXPECT_EQ(ids(), (std::vector<std::wstring>{L"p1a", L"p1b", L"p2a"}));
    // An item records the address of the page it came from, not that of the feed's first page.
    EXPECT_EQ(feed->items()[2]->getString(L"feedUri"), kPage2);
    EXPECT_EQ(feed->items()[0]->getStringList(L"thumbnailUrls"),
              std::vector<std::wstring>{L"http://feeds.example.com/thumbs/p1a.jpg"});
    // The second page has no next link: the list ends there.
    EXPECT_EQ(feed->knownFirst(), 0);
    EXPECT_EQ(feed->knownEnd(), 3);
    EXPECT_EQ(feed->source(), ContentSourceRss);
}

TEST_F(RssFeedTest, ChannelFindingsAreAppliedBeforeEachUpdate)
{
    loadPages(true);
    ASSERT_EQ(observer.updates.size(), 2u);
    // Already there when the first page is announced.
    EXPECT_EQ(observer.updates[0].alternateLink, L"http://www.example.com/album");
    EXPECT_EQ(observer.updates[0].iconUrl, L"http://feeds.example.com/icons/page-1.png");
    EXPECT_EQ(observer.updates[0].items, 2u);
    // The second page names no alternate link and another icon: the first
    // ones stay.
    EXPECT_EQ(observer.updates[1].alternateLink, L"http://www.example.com/album");
    EXPECT_EQ(observer.updates[1].iconUrl, L"http://feeds.example.com/icons/page-1.png");
    EXPECT_EQ(observer.updates[1].items, 3u);
}

TEST_F(RssFeedTest, ADocumentAtHandIsAppliedAtOnceWithoutAnnouncement)
{
    feed->loadFromDocument(xmlFixture("feeds/paged-1.xml"), kFeed);
    EXPECT_EQ(feed->alternateLink(), L"http://www.example.com/album");
    EXPECT_EQ(feed->iconUrl(), L"http://feeds.example.com/icons/page-1.png");
    EXPECT_EQ(ids(), (std::vector<std::wstring>{L"p1a", L"p1b"}));
    // Everything is in place when the call returns, without a loader, an update signal or a turn
    // of the queue.
    EXPECT_TRUE(observer.updates.empty());
    EXPECT_TRUE(loaders.made.empty());
}

TEST_F(RssFeedTest, DocumentsThatAreNotFeedsEndTheListEmpty)
{
    feed->ensureRange(IndexRange(0, 10));
    loaders.last()->succeed(xmlFixture("feeds/not-a-feed.xml"));
    queue.runUntilIdle();
    // The page is still announced once, so a listener learns that the list is known to be empty:
    // start 0, end 0.
    ASSERT_EQ(observer.updates.size(), 1u);
    EXPECT_TRUE(feed->items().empty());
    EXPECT_EQ(feed->knownFirst(), 0);
    EXPECT_EQ(feed->knownEnd(), 0);
    // Five seconds give a retry time to show; the loader count stays at 1.
    wait(5);
    EXPECT_EQ(loaders.made.size(), 1u);
}

TEST_F(RssFeedTest, ABodyThatIsNotXmlIsNotRetried)
{
    feed->ensureRange(IndexRange(0, 10));
    // The body arrived but could not be parsed. That ends the list at 0 instead of counting as a
    // failed load worth repeating.
    loaders.last()->unparsable(fromUtf8(fixtureText("feeds/truncated.xml")));
    queue.runUntilIdle();
    wait(5);
    EXPECT_EQ(loaders.made.size(), 1u);
    ASSERT_EQ(observer.updates.size(), 1u);
    EXPECT_EQ(feed->knownEnd(), 0);
}

TEST_F(RssFeedTest, StartItemIsSelectedOnceItsPageIsStored)
{
    const struct {
        const wchar_t* key;
        const wchar_t* value;
        bool current;
        bool selected;
        // Whether the start key is still set after the first page. A uid is used up by that page
        // whether it was found or not; the id key stays.
        bool pendingAfter;
    } cases[] = {
        {L"uid", L"p1b", true, true, false},
        {L"uid", L"p1b", false, false, false}, // not the viewer's feed
        {L"uid", L"p2a", true, false, false},  // not on the first page: forgotten
        {L"id", L"p1b", true, false, true},    // another key never selects
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(std::wstring(c.key) + L" " + c.value));
        // A fresh feed for each case, so no start key or stored item carries over.
        auto own = boost::make_shared<TestRssFeed>(loaders, kFeed);
        UIController::instance()->setCurrentFeed(c.current ? own : ContentFeed::Ptr());
        own->setStartItem(c.key, c.value);
        // Setting the start item on an empty feed selects nothing yet; this also shows that the
        // case before left no selection.
        EXPECT_FALSE(UIController::instance()->selectedItem());
        own->ensureRange(IndexRange(0, 100));
        loaders.last()->succeed(xmlFixture("feeds/paged-1.xml"));
        queue.runUntilIdle();
        const auto selected = UIController::instance()->selectedItem();
        EXPECT_EQ(bool(selected), c.selected);
        if (selected) {
            // The selection has to be the feed's own item object, not an equal copy.
            EXPECT_EQ(selected, own->itemById(c.value));
        }
        EXPECT_EQ(own->startKey().empty(), !c.pendingAfter);
        // Making a wstring compares the text; comparing the two pointers would compare addresses.
        if (c.value == std::wstring(L"p2a")) {
            wait(0.5);
            // The item does arrive with this page, but the start key was dropped after the first
            // one, so it is not selected.
            loaders.last()->succeed(xmlFixture("feeds/paged-2.xml"));
            queue.runUntilIdle();
            EXPECT_FALSE(UIController::instance()->selectedItem());
        }
        UIController::instance()->setCurrentFeed(ContentFeed::Ptr());
        // The range of 100 still wants the second page in the other cases, so loading has to be
        // stopped here.
        own->stopLoading();
    }
}

TEST_F(RssFeedTest, StartItemOnAFeedWithItemsIsSelectedAtOnce)
{
    loadPages(false);
    UIController::instance()->setCurrentFeed(feed);
    feed->setStartItem(L"uid", L"p1a");
    // The page is already stored, so no load and no turn of the queue is needed, and the key is
    // used up at once.
    EXPECT_EQ(UIController::instance()->selectedItem(), feed->itemById(L"p1a"));
    EXPECT_TRUE(feed->startKey().empty());
}

TEST_F(RssFeedTest, SecondPassReadsTheWatchPageOfAnItemWithoutFullSizeUrl)
{
    loadPages(false);
    const auto video = feed->itemById(L"p1b");
    ASSERT_TRUE(video);
    // The second pass applies only to an item without full-size URLs, so this has to hold for the
    // rest to mean anything.
    ASSERT_TRUE(video->getStringList(L"hiResContentUrls").empty());

    ContentItemRequest request(video);
    request.setKeys({L"hiResContentUrls"});
    FakeDomLoader* detail = loaders.forUrl(L"http://www.youtube.com/watch?v=p1b");
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->parseAsHtml());
    // The token is what stands between "&t=" and the next "&", here TOKEN42. Together with the
    // video id p1b it makes the expected URL.
    detail->succeed(FakeDocument::make(), L"<script>var a = 'v=p1b&t=TOKEN42&hl=en';</script>");
    queue.runUntilIdle();
    EXPECT_EQ(video->getStringList(L"hiResContentUrls"),
              std::vector<std::wstring>{std::wstring(L"http://") + youTubeMainHost +
                                        L"/get_video.php?video_id=p1b&t=TOKEN42"});
    EXPECT_EQ(observer.loadedKeys, std::vector<std::wstring>{L"p1b:hiResContentUrls"});

    // A page without a token is still announced, with nothing added.
    auto other = feed->itemById(L"p1a");
    // Made by hand and not in the feed's list, so secondPass can be called directly with chosen
    // text.
    auto bare = boost::make_shared<ContentItem>(feed->weak_from_this());
    // The observer writes the id into its log, which is how this item is told apart below.
    bare->setString(L"id", L"bare");
    feed->secondPass(FakeDocument::make(), L"no token here", bare, L"hiResContentUrls");
    EXPECT_FALSE(bare->hasString(L"hiResContentUrls"));
    EXPECT_EQ(observer.loadedKeys.back(), L"bare:hiResContentUrls");

    // Another key, or an item that has its full-size URLs: left alone.
    const size_t announced = observer.loadedKeys.size();
    // The text does hold a token, X, so it is the key alone that keeps the call from storing or
    // announcing anything.
    feed->secondPass(FakeDocument::make(), L"&t=X&", bare, L"thumbnailUrls");
    feed->secondPass(FakeDocument::make(), L"&t=X&", other, L"hiResContentUrls");
    EXPECT_FALSE(bare->hasString(L"thumbnailUrls"));
    // Still the one URL from the feed page; the token X has not added a second.
    EXPECT_EQ(other->getStringList(L"hiResContentUrls").size(), 1u);
    EXPECT_EQ(observer.loadedKeys.size(), announced);
}
