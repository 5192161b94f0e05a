// test-labels: sites-youtube-search platform-browser threads
// The second image search engine's adapter: redirect links unwrapped, its
// result pages read item by item on both kinds of page, the forced
// script-free layout, the pages it supports and the feeds its result images
// open, and paging through its pages served on loopback under its own host.
#include "sites/YahooImagesContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/YahooImagesPageHandler.h"
#include "sites/YahooImagesSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kEngine = std::wstring(L"http://") + YahooImagesSiteData::imageSearchHost;
const std::wstring kResults = kEngine + L"/search/images?p=cat&js=0";

class YahooParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(YahooParseTest, ResultPageGivesOneItemPerResultImageAndTheExactPagingSpans)
{
    const boost::shared_ptr<DomDocument> document = pageDocument(GetParam(), siteFixture("sites/yahoo/results.html"));
    auto feed = boost::make_shared<YahooImagesContentFeed>(kResults);
    std::wstring previous, next;
    std::vector<ContentFeed::ItemPtr> items;
    EXPECT_TRUE(feed->parsePage(document, kResults, previous, next, items));
    ASSERT_EQ(3u, items.size());

    // Behind a redirect: the image address gets its scheme; the link is the
    // element's, decoded but not unwrapped.
    ExpectedItem first;
    first.id = L"http://img.example.com/cats/one.jpg";
    first.title = L"img.example.com";
    first.weblink = L"http://rds." + std::wstring(YahooImagesSiteData::imageSearchHost) +
                    L"/_ylt=A0/SIG=1x/EXP=1/**http://" + YahooImagesSiteData::imageSearchHost +
                    L"/images/view?back=http%3A%2F%2F" + YahooImagesSiteData::imageSearchHost +
                    L"%2Fsearch%2Fimages%3Fp%3Dcat%26b%3D21&w=640&imgurl=img.example.com%2Fcats%2Fone.jpg"
                    L"&rurl=http%3A%2F%2Fcatpages.example%2Fone.html&size=50kB";
    first.mimeType = L"image";
    first.thumbnailUrls = {L"http://thm.thumbs.example/image/one?x=1"};
    first.hiResContentUrls = {first.id};
    first.contentSource = ContentSourceYahooImages;
    expectItem(*items[0], first);
    // An address with its scheme keeps it, without a second one.
    EXPECT_EQ(L"https://secure.example.com/two.jpg", items[1]->getString(L"id"));
    EXPECT_EQ(L"secure.example.com", items[1]->getString(L"title"));
    // Two "/**": the target follows the first. No "back", another scheme
    // and a link that is no result view gave nothing.
    EXPECT_EQ(L"http://img.example.com/four.jpg", items[2]->getString(L"id"));

    // "Prev" behind a redirect; of the "Next" spans only the exact one in an
    // anchor, whose redirect target is trimmed.
    EXPECT_EQ(kEngine + L"/search/images?p=cat&b=1&js=0", previous);
    EXPECT_EQ(kEngine + L"/search/images?p=cat&b=41&js=0", next);
}

INSTANTIATE_TEST_SUITE_P(Pages, YahooParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });

TEST(YahooImagesContentFeed, UnwrapsRedirectsAndForcesTheScriptFreeLayout)
{
    const struct {
        std::wstring link;
        bool unwrapped;
        std::wstring target;
    } links[] = {
        {L"http://r.example/a/**http%3A//x.example/p%3Fq%3D1/**y", true, L"http://x.example/p?q=1/**y"},
        {L"http://r.example/**", false, L"http://r.example/**"},
        {L"http://x.example/p?q=1*", false, L"http://x.example/p?q=1*"},
        {L"", false, L""},
    };
    for (const auto& c : links) {
        std::wstring link = c.link;
        EXPECT_EQ(c.unwrapped, YahooImagesContentFeed::unwrapRedirectLink(link)) << toUtf8(c.link);
        EXPECT_EQ(c.target, link);
    }

    const struct {
        std::wstring url;
        std::wstring forced;
    } urls[] = {
        {L"http://h/search/images?p=cat&js=1", L"http://h/search/images?p=cat&js=0"},
        {L"http://h/search/images?p=cat", L"http://h/search/images?p=cat&js=0"},
        {L"http://h/search/images", L"http://h/search/images?js=0"},
        {L"http://h/search/images?JS=1", L"http://h/search/images?JS=1&js=0"},
        {L"", L""},
    };
    for (const auto& c : urls) {
        std::wstring url = c.url;
        YahooImagesContentFeed::forceJs0(url);
        EXPECT_EQ(c.forced, url) << toUtf8(c.url);
    }
}

TEST(YahooImagesContentFeed, ResultLinksNeedAllThreeParameters)
{
    const struct {
        std::wstring link;
        bool ok;
        std::wstring image;
    } cases[] = {
        {L"http://h/images/view?imgurl=i.example%2Fa.jpg&rurl=r&back=b", true, L"http://i.example/a.jpg"},
        {L"http://h/images/view?imgurl=http%3A%2F%2Fi.example%2Fa.jpg&rurl=r&back=b", true, L"http://i.example/a.jpg"},
        {L"http://h/images/view?imgurl=i.example:8080%2Fa.jpg&rurl=r&back=b", true, L"http://i.example:8080/a.jpg"},
        {L"http://h/images/view?imgurl=a&rurl=r", false, L""},
        {L"http://h/images/view?imgurl=a&back=b", false, L""},
        {L"http://h/images/view?imgurl=a&rurl=r&back=b&flag", false, L""},
    };
    for (const auto& c : cases) {
        std::wstring image, source, back;
        EXPECT_EQ(c.ok, YahooImagesContentFeed::parseResultLink(c.link, image, source, back)) << toUtf8(c.link);
        EXPECT_EQ(c.image, image);
    }
}

class YahooImagesHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        const std::string host = toUtf8(YahooImagesSiteData::imageSearchHost);
        pages[host + "/search/images?p=cat&b=41&js=0"] = "sites/yahoo/results-page2.html";
        pages[host + "/search/images?p=cat&b=21&js=0"] = "sites/yahoo/results-page2.html";
        serve(YahooImagesSiteData::imageSearchHost);
    }
};

TEST_F(YahooImagesHandlerTest, OnlyTheSearchHostIsSupportedButEveryPageOfTheSiteHasAFeed)
{
    WebPage& results = openPage(kResults, siteFixture("sites/yahoo/results.html"));
    EXPECT_TRUE(results.isSupported());
    const boost::shared_ptr<ContentFeed> feed = results.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<YahooImagesContentFeed>(feed));
    EXPECT_EQ(kResults, feed->url());
    EXPECT_EQ(ContentSourceYahooImages, feed->source());
    EXPECT_EQ(3u, feed->items().size());

    WebPage& home = openPage(L"http://www.yahoo.com/?js=1", siteFixture("sites/yahoo/home.html"));
    EXPECT_FALSE(home.isSupported());
    const boost::shared_ptr<ContentFeed> homeFeed = home.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<YahooImagesContentFeed>(homeFeed));
    // On the page's own URL, not rewritten.
    EXPECT_EQ(L"http://www.yahoo.com/?js=1", homeFeed->url());
    EXPECT_TRUE(homeFeed->items().empty());
    EXPECT_FALSE(home.canHandleElement(image(L"/image/news")));
    EXPECT_TRUE(requested().empty());
}

TEST_F(YahooImagesHandlerTest, ResultImagesOpenTheFeedOfTheirResultsPage)
{
    // Rule a: on a web search page, the result's "back" page, empty until
    // its items are wanted.
    WebPage& search = openPage(L"http://search.yahoo.com/search?p=cat", siteFixture("sites/yahoo/results.html"));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    EXPECT_TRUE(search.canHandleElement(image(L"/image/one")));
    EXPECT_FALSE(search.canHandleElement(image(L"/image/dog")));
    ASSERT_TRUE(search.createFeedForElement(image(L"/image/one"), feed, start));
    EXPECT_EQ(kEngine + L"/search/images?p=cat&b=21&js=0", feed->url());
    EXPECT_FALSE(start);
    EXPECT_TRUE(feed->items().empty());
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"http://img.example.com/cats/six.jpg"}), property(*feed, L"id"));

    // Rule c: on the image search's own page, the page's results, read from
    // the page, at the clicked image.
    WebPage& results = openPage(kEngine + L"/search/images?p=cat", siteFixture("sites/yahoo/results.html"));
    start.reset();
    ASSERT_TRUE(results.createFeedForElement(image(L"/image/two"), feed, start));
    EXPECT_EQ(kEngine + L"/search/images?p=cat&js=0", feed->url());
    EXPECT_EQ(3u, feed->items().size());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"https://secure.example.com/two.jpg", start->getString(L"id"));

    // Rule b: on a result view, the page's "back" page; any image with a link
    // counts there.
    WebPage& view = openPage(kEngine + L"/images/view?back=%2Fsearch%2Fimages%3Fp%3Dcat%26b%3D41&imgurl=x",
                             "<html><body><a href=\"http://x.example/full.jpg\"><img src=\"http://x.example/t.jpg\">"
                             "</a></body></html>");
    EXPECT_TRUE(view.canHandleElement(image(L"/t.jpg")));
    start.reset();
    ASSERT_TRUE(view.createFeedForElement(image(L"/t.jpg"), feed, start));
    EXPECT_EQ(kEngine + L"/search/images?p=cat&b=41&js=0", feed->url());
    EXPECT_FALSE(start);
    EXPECT_EQ((std::vector<std::string>{toUtf8(YahooImagesSiteData::imageSearchHost) +
                                        "/search/images?p=cat&b=21&js=0"}),
              requested());
}

TEST_F(YahooImagesHandlerTest, TheFeedPagesOnThroughTheEngine)
{
    WebPage& results = openPage(kResults, siteFixture("sites/yahoo/results.html"));
    const boost::shared_ptr<ContentFeed> feed = results.feedForPage();
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(4u, feed->items().size());
    EXPECT_EQ(L"http://img.example.com/cats/six.jpg", feed->items()[3]->getString(L"id"));
    EXPECT_EQ((std::vector<std::string>{toUtf8(YahooImagesSiteData::imageSearchHost) +
                                        "/search/images?p=cat&b=41&js=0"}),
              requested());
}
