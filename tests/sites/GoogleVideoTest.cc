// test-labels: sites-dormant threads
// The video search's adapter, which the registry does not install: result
// pages read on both kinds of page with the pager's trace lines, the stream
// address its second pass makes, and the handler built directly on a live
// page, paging from loopback under the site's host on the parse thread.
#include "sites/GoogleVideoContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/GoogleVideoPageHandler.h"
#include "sites/GoogleVideoSiteData.h"
#include "sites/YouTubeSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SecondPassRun.h"
#include "support/SiteDiagnosticLines.h"
#include "support/SitePageFixture.h"

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kSite = std::wstring(L"http://") + GoogleVideoSiteData::videoHost;
const std::wstring kResults = kSite + L"/videosearch?q=cats&start=10";

ExpectedItem video(const std::wstring& id, const std::wstring& title, const std::wstring& weblink)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = weblink;
    item.hiResMeta = weblink;
    item.mimeType = L"video";
    item.thumbnailUrls = {std::wstring(L"http://") + YouTubeSiteData::thumbnailHost + L"/vi/" + id + L"/default.jpg"};
    item.contentType = 2;
    item.contentSource = ContentSourceGoogleVideo;
    return item;
}

class GoogleVideoParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(GoogleVideoParseTest, AResultPageGivesItsThumbnailsAndThePagersNeighbours)
{
    SiteDiagnosticLines lines;
    const ParsedSitePage page =
        parseSitePage<GoogleVideoContentFeed>(GetParam(), siteFixture("sites/googlevideo/results.html"), kResults);
    ASSERT_EQ(3u, page.items.size());
    expectItem(*page.items[0], video(L"vid_1", L"First cat", kSite + L"/videoplay?docid=1&q=cats"));
    // No alt: an empty title.
    expectItem(*page.items[1], video(L"vid2", L"", L"http://www.youtube.com/watch?v=vid2"));
    // No link: the page's scheme and authority alone.
    expectItem(*page.items[2], video(L"vid3", L"Loose", kSite));
    // The hyphened id, the still and the other server gave nothing.
    EXPECT_EQ(kSite + L"/videosearch?q=cats&start=0", page.previous);
    EXPECT_EQ(kSite + L"/videosearch?q=cats&start=20", page.next);
    EXPECT_EQ((std::vector<std::string>{"found pagerCurrent\n", "prevSibling: YAY\n",
                                        "YAY: prevUrl " + toUtf8(page.previous) + "\n", "nextSibling: YAY\n",
                                        "YAY: nextUrl " + toUtf8(page.next) + "\n"}),
              lines.taken());
}

INSTANTIATE_TEST_SUITE_P(Pages, GoogleVideoParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(GoogleVideoContentFeed, APagerWithoutAnchorsSaysSoAndLeavesTheLinks)
{
    SiteDiagnosticLines lines;
    const ParsedSitePage page = parseSitePage<GoogleVideoContentFeed>(
        PageKind::Parsed, "<div><b>1</b><span class=\"PAGERCURRENT\">2</span><b>3</b></div>", kResults, L"stale");
    EXPECT_TRUE(page.items.empty());
    EXPECT_EQ(L"stale", page.previous);
    EXPECT_EQ(L"stale", page.next);
    EXPECT_EQ((std::vector<std::string>{"found pagerCurrent\n", "prevSibling: NO\n", "nextSibling: NO\n"}),
              lines.taken());

    // Page text is never read as a format.
    const ParsedSitePage percent = parseSitePage<GoogleVideoContentFeed>(
        PageKind::Parsed, "<span class=\"pagerCurrent\">2</span><a href=\"/v?q=%s%n\">3</a>", kResults);
    EXPECT_EQ((std::vector<std::string>{"found pagerCurrent\n", "prevSibling: NO\n", "nextSibling: YAY\n",
                                        "YAY: nextUrl " + toUtf8(kSite) + "/v?q=%s%n\n"}),
              lines.taken());
}

TEST(GoogleVideoContentFeed, TheSecondPassMakesTheStreamAddressAndAlwaysAnnouncesTheLoad)
{
    const std::wstring stream = kSite + L"/get_video.php?video_id=vid_1&t=";
    const struct {
        const wchar_t* text;
        const wchar_t* key;
        std::vector<std::wstring> urls;
        bool announced;
        std::vector<std::string> lines;
    } cases[] = {
        {L"var a=1&t=TOKEN&b=2&t=LATER&", L"hiResContentUrls", {stream + L"TOKEN"}, true,
         {"video url is: " + toUtf8(stream) + "TOKEN\n"}},
        // What a query cannot hold is encoded, as for the video site.
        {L"x&t=a b#c&y", L"hiResContentUrls", {stream + L"a%20b%23c"}, true,
         {"video url is: " + toUtf8(stream) + "a%20b%23c\n"}},
        {L"x&t=&y", L"hiResContentUrls", {stream}, true, {"video url is: " + toUtf8(stream) + "\n"}},
        // No token: nothing added, the load announced all the same.
        {L"only &t=TOKEN without an end", L"hiResContentUrls", {}, true, {}},
        {L"", L"hiResContentUrls", {}, true, {}},
        {L"x&t=TOKEN&y", L"thumbnailUrls", {}, false, {}},
        {L"x&t=TOKEN&y", L"HiResContentUrls", {}, false, {}},
    };
    SiteDiagnosticLines lines;
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        const SecondPassRun run = runSecondPass<GoogleVideoContentFeed>(kResults, L"vid_1", L"", c.text, c.key);
        EXPECT_EQ(c.urls, run.urls);
        EXPECT_EQ(c.announced ? std::vector<std::wstring>{L"hiResContentUrls"} : std::vector<std::wstring>{},
                  run.announced);
        EXPECT_EQ(c.lines, lines.taken());
    }
}

namespace {

class GoogleVideoHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        pages[toUtf8(GoogleVideoSiteData::videoHost) + "/videosearch?q=cats&start=20"] =
            "sites/googlevideo/results-page3.html";
        serve(GoogleVideoSiteData::videoHost);
    }

    GoogleVideoPageHandler handler;
};

} // namespace

TEST_F(GoogleVideoHandlerTest, AThumbnailOpensThePagesFeedAtItsVideoAndTheNextPagesLoadFromTheSite)
{
    SiteDiagnosticLines lines;
    WebPage& page = openPage(kResults, siteFixture("sites/googlevideo/results.html"));
    handler.pageChanged(page);
    EXPECT_TRUE(page.isSupported());
    EXPECT_FALSE(handler.canHandleElement(page, PageElement(image(L"/vid5/0.jpg"), page.url())));
    EXPECT_FALSE(handler.canHandleElement(page, PageElement(image(L"other.example"), page.url())));

    // The hyphened id: launchable, the page's feed, no start item.
    const PageElement hyphen(image(L"abc-def"), page.url());
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(handler.canHandleElement(page, hyphen));
    ASSERT_TRUE(handler.createFeedForElement(page, hyphen, feed, start));
    EXPECT_FALSE(start);

    const PageElement second(image(L"/vid2/"), page.url());
    boost::shared_ptr<ContentFeed> again;
    ASSERT_TRUE(handler.createFeedForElement(page, second, again, start));
    EXPECT_EQ(feed, again);
    ASSERT_TRUE(boost::dynamic_pointer_cast<GoogleVideoContentFeed>(feed));
    EXPECT_EQ(kResults, feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"vid2", start->getString(L"id"));
    lines.taken();

    // The next page is parsed on the loader's thread; its pager has no
    // anchors, so the pages end there.
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"vid_1", L"vid2", L"vid3", L"vid7"}), property(*feed, L"id"));
    EXPECT_EQ((std::vector<std::string>{toUtf8(GoogleVideoSiteData::videoHost) + "/videosearch?q=cats&start=20"}),
              requested());
    EXPECT_EQ((std::vector<std::string>{"found pagerCurrent\n", "prevSibling: NO\n", "nextSibling: NO\n"}),
              lines.taken());

    // Another site's page: not the video search's.
    WebPage& other = openPage(L"http://www.example.com/videosearch", siteFixture("sites/googlevideo/results.html"));
    handler.pageChanged(other);
    EXPECT_FALSE(other.isSupported());
    EXPECT_FALSE(handler.createFeedForElement(other, PageElement(image(L"/vid2/"), other.url()), feed, start));
}
