// test-labels: sites-youtube-search platform-browser threads
// The video site's handler on browser pages (live pages): the page made
// supported, the launchable thumbnails and the feeds they open; paging, a
// member's feed and the watch pages' stream addresses through the site's
// pages served on loopback under the site's own host name, for the site's
// feed and for a syndication feed whose item plays a watch page.
#include "sites/YouTubePageHandler.h"

#include "feeds/ContentItem.h"
#include "feeds/ContentFeedState.h"
#include "feeds/ContentItemRequest.h"
#include "feeds/RssContentFeed.h"
#include "sites/YouTubeContentFeed.h"
#include "feeds/YouTubeVideoUrl.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kPages = std::wstring(L"http://") + youTubeMainHost;
const std::wstring kResults = kPages + L"/results?search_query=cats";
const std::string kHost = toUtf8(youTubeMainHost);
// The stream address the watch page fixture gives, without the id.
const std::wstring kToken = L"&t=OEgsToPDskK%231%20x";

std::wstring streamOf(const std::wstring& id)
{
    return kPages + L"/get_video.php?video_id=" + id + kToken;
}

} // namespace

class YouTubePageHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        pages[kHost + "/results?search_query=cats"] = "sites/youtube/results.html";
        pages[kHost + "/results?search_query=cats&page=3"] = "sites/youtube/results-page3.html";
        pages[kHost + "/profile_videos?user=some_name"] = "sites/youtube/user.html";
        pages[kHost + "/watch?v=vid1"] = "sites/youtube/watch.html";
        pages[kHost + "/watch?v=p1b"] = "sites/youtube/watch.html";
        pages["feeds.example.com/paged-1.xml"] = "feeds/paged-1.xml";
        serve(youTubeMainHost);
        serve(L"feeds.example.com");
    }

    WebPage& resultsPage() { return openPage(kResults, siteFixture("sites/youtube/results.html")); }

    // Asks for the item's stream and runs the program's thread until the
    // feed announces it.
    bool loadStream(const boost::shared_ptr<ContentFeed>& feed, const ContentFeed::ItemPtr& item)
    {
        Announced announced;
        feed->itemPropertyLoaded.connect(&announced, &Announced::onLoaded);
        ContentItemRequest request(item);
        request.setKeys({L"hiResContentUrls"});
        return runQueueUntil(queue, [&] { return announced.count > 0; });
    }

    struct Announced : public sigslot::has_slots<> {
        void onLoaded(const ContentFeed::Ptr&, const ContentFeed::ItemPtr&, const std::wstring&) { ++count; }
        int count = 0;
    };
};

TEST_F(YouTubePageHandlerTest, ThePageIsSupportedAndItsFeedIsReadFromTheLivePage)
{
    WebPage& page = resultsPage();
    EXPECT_TRUE(page.isSupported());
    const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<YouTubeContentFeed>(feed));
    EXPECT_EQ(ContentSourceYouTube, feed->source());
    EXPECT_EQ((std::vector<std::wstring>{L"vid1", L"vid2", L"vid-3_x", L"vid5"}), property(*feed, L"id"));
    EXPECT_TRUE(requested().empty());

    WebPage& other = openPage(L"http://www.youtubefans.example/results?search_query=cats",
                              siteFixture("sites/youtube/results.html"));
    EXPECT_FALSE(other.isSupported());
    EXPECT_FALSE(other.feedForPage());
}

TEST_F(YouTubePageHandlerTest, VideosOpenThePageFeedAtThemPlaylistsAndMembersOpenTheirOwnFeeds)
{
    WebPage& page = resultsPage();
    const struct {
        const wchar_t* src;
        bool launchable;
        std::wstring feedUrl;
        std::wstring startItem;
    } cases[] = {
        {L"/vi/vid1/", true, kResults, L"vid1"},
        // No id in a "0.jpg" source: the page's feed without a start item.
        {L"/vi/vid4/", true, kResults, L""},
        {L"/vi/vid5/", true, kResults, L"vid5"},
        {L"/vi/user1/", true, kPages + L"/profile_videos?user=some_name", L""},
        {L"/vi/user2/", true, kPages + L"/profile_videos?user=", L""},
        {L"/vi/list42/", true, kPages + L"/view_play_list?p=PL42", L""},
        // Both a member and a playlist; another image server; another name.
        {L"/vi/both7/", false, L"", L""},
        {L"/vi/vid6/", false, L"", L""},
        {L"/vi/vid7/", false, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.src));
        const boost::shared_ptr<DomNode> element = image(c.src);
        EXPECT_EQ(c.launchable, page.canHandleElement(element));
        boost::shared_ptr<ContentFeed> feed;
        boost::shared_ptr<ContentItem> start;
        EXPECT_EQ(c.launchable, page.createFeedForElement(element, feed, start));
        if (!c.launchable) {
            EXPECT_FALSE(feed);
            continue;
        }
        ASSERT_TRUE(boost::dynamic_pointer_cast<YouTubeContentFeed>(feed));
        EXPECT_EQ(c.feedUrl, feed->url());
        EXPECT_EQ(c.startItem, start ? start->getString(L"id") : L"");
    }
    // Only the page's own feed is filled; the others wait until their items
    // are wanted.
    ASSERT_EQ(4u, page.feeds().size());
    EXPECT_EQ(4u, page.feeds()[0]->items().size());
    for (size_t i = 1; i < page.feeds().size(); ++i)
        EXPECT_TRUE(page.feeds()[i]->items().empty());
    EXPECT_TRUE(requested().empty());
}

TEST_F(YouTubePageHandlerTest, ThePageFeedPagesOnAndAMemberFeedLoadsItsFirstPage)
{
    WebPage& page = resultsPage();
    const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"vid1", L"vid2", L"vid-3_x", L"vid5", L"vid8"}), property(*feed, L"id"));
    EXPECT_EQ(L"Third page video", feed->items()[4]->getString(L"title"));
    EXPECT_EQ(5, feed->knownEnd());

    boost::shared_ptr<ContentFeed> member;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(page.createFeedForElement(image(L"/vi/user1/"), member, start));
    ASSERT_TRUE(loadAll(member));
    EXPECT_EQ((std::vector<std::wstring>{L"Uploaded one"}), property(*member, L"title"));
    EXPECT_EQ((std::vector<std::string>{kHost + "/results?search_query=cats&page=3",
                                        kHost + "/profile_videos?user=some_name"}),
              requested());
}

TEST_F(YouTubePageHandlerTest, AWatchPageGivesTheStreamOfTheSitesItemAndOfASyndicatedOne)
{
    WebPage& page = resultsPage();
    const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
    const ContentFeed::ItemPtr video = feed->itemById(L"vid1");
    ASSERT_TRUE(video);
    ASSERT_TRUE(loadStream(feed, video));
    EXPECT_EQ(std::vector<std::wstring>{streamOf(L"vid1")}, video->getStringList(L"hiResContentUrls"));

    auto syndicated = boost::make_shared<RssContentFeed>(L"http://feeds.example.com/paged-1.xml");
    syndicated->ensureRange(IndexRange(0, 1));
    ASSERT_TRUE(runQueueUntil(queue, [&] {
        if (syndicated->isLoadScheduled())
            clock.step(0.5);
        return syndicated->itemById(L"p1b") != nullptr;
    }));
    const ContentFeed::ItemPtr item = syndicated->itemById(L"p1b");
    ASSERT_TRUE(loadStream(syndicated, item));
    EXPECT_EQ(std::vector<std::wstring>{streamOf(L"p1b")}, item->getStringList(L"hiResContentUrls"));
    syndicated->stopLoading();

    // The site was asked for the two watch pages and nothing else.
    std::vector<std::string> onSite;
    for (const std::string& target : requested())
        if (startsWith(target, kHost + "/"))
            onSite.push_back(target);
    EXPECT_EQ((std::vector<std::string>{kHost + "/watch?v=vid1", kHost + "/watch?v=p1b"}), onSite);
}

// A feed made without a document, as the history and the search provider
// make it: both pages are loaded and parsed on the loader's thread.
TEST_F(YouTubePageHandlerTest, AFeedWithoutDocumentLoadsItsFirstPageAndTheNext)
{
    const boost::shared_ptr<ContentFeed> feed =
        ContentFeedState(ContentSourceYouTube, kResults, L"", L"", -1).createFeed();
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"vid1", L"vid2", L"vid-3_x", L"vid5", L"vid8"}), property(*feed, L"id"));
    EXPECT_EQ(L"Inner title link", feed->items()[2]->getString(L"title"));
    EXPECT_EQ((std::vector<std::string>{kHost + "/results?search_query=cats",
                                        kHost + "/results?search_query=cats&page=3"}),
              requested());
    boost::dynamic_pointer_cast<RelativePagingContentFeed>(feed)->stopLoading();
}
