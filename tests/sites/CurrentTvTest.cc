// test-labels: sites-dormant threads
// The third video site's adapter, which the registry does not install: pages
// read on both kinds of page with the stem's trace lines, the video path its
// second pass finds, and the handler built directly on a live page, item and
// person feeds paging from loopback under the site's host.
#include "sites/CurrentTvContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/CurrentTvPageHandler.h"
#include "sites/CurrentTvSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SecondPassRun.h"
#include "support/SiteDiagnosticLines.h"
#include "support/SitePageFixture.h"

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kSite = std::wstring(L"http://") + CurrentTvSiteData::mainHost;
const std::wstring kItems = kSite + L"/items/?page=2";
const std::wstring kImages = L"http://" + std::wstring(CurrentTvSiteData::imageHostFragment) + L".com/images/";

ExpectedItem video(const std::wstring& stem, const std::wstring& file, const std::wstring& title,
                   const std::wstring& weblink)
{
    ExpectedItem item;
    item.id = stem;
    item.title = title;
    item.weblink = weblink;
    item.hiResMeta = weblink;
    item.mimeType = L"video";
    item.thumbnailUrls = {kImages + file};
    item.contentType = 2;
    item.contentSource = ContentSourceCurrentTv;
    return item;
}

std::string stemLines(const std::wstring& file, bool found)
{
    return "extract stem on " + toUtf8(kImages + file) + "\n" + (found ? "success!\n" : "fail!\n");
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line;
    return out;
}

class CurrentTvParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(CurrentTvParseTest, APageGivesItsItemThumbnailsByStemAndItsPagingAnchors)
{
    SiteDiagnosticLines lines;
    const ParsedSitePage page =
        parseSitePage<CurrentTvContentFeed>(GetParam(), siteFixture("sites/currenttv/items.html"), kItems);
    ASSERT_EQ(2u, page.items.size());
    // The greedy stem keeps the size suffix and the folders.
    expectItem(*page.items[0], video(L"show/123/clip_80x60", L"show/123/clip_80x60.jpg", L"Cat TV",
                                     kSite + L"/items/89012345_cat_tv"));
    expectItem(*page.items[1], video(L"owls", L"owls.jpg", L"", kSite + L"/items/777_owls/"));
    // "previousPages disabled" still sets the link; the class compares
    // ignoring case.
    EXPECT_EQ(kSite + L"/items/?page=1", page.previous);
    EXPECT_EQ(kSite + L"/items/?page=3", page.next);
    // Every item thumbnail is asked for its stem; the person is not.
    EXPECT_EQ(stemLines(L"show/123/clip_80x60.jpg", true) + stemLines(L"owls.jpg", true) +
                  stemLines(L"clip.png", false),
              joined(lines.taken()));
}

INSTANTIATE_TEST_SUITE_P(Pages, CurrentTvParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(CurrentTvContentFeed, TheSecondPassResolvesTheVideoPathAgainstTheDetailPageAndAlwaysAnnouncesTheLoad)
{
    const std::wstring detail = kSite + L"/items/89012345_cat_tv";
    const struct {
        std::wstring text;
        const wchar_t* key;
        std::vector<std::wstring> urls;
        std::string found;
    } cases[] = {
        // The "vidPath" assignment wins although another path comes later.
        {L"var p = { vidPath : 'a/b.flv' };\nplay('c/d.flv');", L"hiResContentUrls", {kSite + L"/items/a/b.flv"},
         "expr1: video url is: a/b.flv\n"},
        // Otherwise the last quoted path.
        {L"play('c/d.flv');\nplay('e/f.flv');", L"hiResContentUrls", {kSite + L"/items/e/f.flv"},
         "expr2: video url is: e/f.flv\n"},
        {L"vidPath:'/media/x.flv'", L"hiResContentUrls", {kSite + L"/media/x.flv"}, "expr1: video url is: /media/x.flv\n"},
        {L"vidPath: 'http://media.example/v/x.flv'", L"hiResContentUrls", {L"http://media.example/v/x.flv"},
         "expr1: video url is: http://media.example/v/x.flv\n"},
        // Nothing to play: the load announced all the same.
        {L"vidPath: ''", L"hiResContentUrls", {}, ""},
        {L"<html>no video</html>", L"hiResContentUrls", {}, ""},
        {L"play('javascript:x.flv')", L"hiResContentUrls", {}, "expr2: video url is: javascript:x.flv\n"},
        {L"vidPath: 'a/b.flv'", L"thumbnailUrls", {}, ""},
    };
    SiteDiagnosticLines lines;
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        const SecondPassRun run =
            runSecondPass<CurrentTvContentFeed>(kItems, L"show/123/clip_80x60", detail, c.text, c.key);
        EXPECT_EQ(c.urls, run.urls);
        const bool streamKey = std::wstring(c.key) == L"hiResContentUrls";
        EXPECT_EQ(streamKey ? std::vector<std::wstring>{L"hiResContentUrls"} : std::vector<std::wstring>{},
                  run.announced);
        EXPECT_EQ(streamKey ? "got html: " + toUtf8(c.text) + "\n" + c.found : std::string(), joined(lines.taken()));
    }
}

namespace {

class CurrentTvHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        pages[toUtf8(CurrentTvSiteData::mainHost) + "/items/?page=3"] = "sites/currenttv/items-page3.html";
        pages[toUtf8(CurrentTvSiteData::mainHost) + "/people/ana"] = "sites/currenttv/people-ana.html";
        serve(CurrentTvSiteData::mainHost);
    }

    CurrentTvPageHandler handler;
};

} // namespace

TEST_F(CurrentTvHandlerTest, AnItemOpensThePagesFeedAtItAndAPersonTheirOwnFeed)
{
    SiteDiagnosticLines lines;
    WebPage& page = openPage(kItems, siteFixture("sites/currenttv/items.html"));
    handler.pageChanged(page);
    EXPECT_TRUE(page.isSupported());
    EXPECT_FALSE(handler.canHandleElement(page, PageElement(image(L"other.example"), page.url())));

    // A person's thumbnail: a feed on the link, loading its own pages.
    const PageElement person(image(L"people/ana"), page.url());
    boost::shared_ptr<ContentFeed> personFeed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(handler.canHandleElement(page, person));
    ASSERT_TRUE(handler.createFeedForElement(page, person, personFeed, start));
    ASSERT_TRUE(boost::dynamic_pointer_cast<CurrentTvContentFeed>(personFeed));
    EXPECT_EQ(kSite + L"/people/ana", personFeed->url());
    EXPECT_FALSE(start);
    EXPECT_TRUE(personFeed->items().empty());

    // An item without a stem: the page's feed, no start item.
    boost::shared_ptr<ContentFeed> feed;
    ASSERT_TRUE(handler.createFeedForElement(page, PageElement(image(L"clip.png"), page.url()), feed, start));
    EXPECT_EQ(kItems, feed->url());
    EXPECT_FALSE(start);

    ASSERT_TRUE(handler.createFeedForElement(page, PageElement(image(L"clip_80x60"), page.url()), feed, start));
    ASSERT_TRUE(start);
    EXPECT_EQ(L"show/123/clip_80x60", start->getString(L"id"));
    lines.taken();

    // Pages parsed on the loader's thread, the stem lines written there.
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"show/123/clip_80x60", L"owls", L"last_80x60"}), property(*feed, L"id"));
    ASSERT_TRUE(loadAll(personFeed));
    EXPECT_EQ((std::vector<std::wstring>{L"ana/clip"}), property(*personFeed, L"id"));
    EXPECT_EQ((std::vector<std::string>{toUtf8(CurrentTvSiteData::mainHost) + "/items/?page=3",
                                        toUtf8(CurrentTvSiteData::mainHost) + "/people/ana"}),
              requested());
    EXPECT_EQ(stemLines(L"last_80x60.jpg", true) + stemLines(L"ana/clip.jpg", true), joined(lines.taken()));

    WebPage& other = openPage(L"http://www.example.com/items/", siteFixture("sites/currenttv/items.html"));
    EXPECT_FALSE(handler.createFeedForElement(other, PageElement(image(L"clip_80x60"), other.url()), feed, start));
}
