// test-labels: sites-youtube-search platform-browser threads
// The image search engine's adapter: its result pages read item by item on
// both kinds of page, the forced basic layout, the pages it supports and the
// feeds its result images open, and paging through the engine's pages
// served on loopback under its own host name.
#include "sites/GoogleImagesContentFeed.h"

#include "feeds/ContentItem.h"
#include "sites/GoogleImagesPageHandler.h"
#include "sites/GoogleImagesSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kEngine = std::wstring(L"http://") + GoogleImagesSiteData::imageSearchHost;
const std::wstring kResults = kEngine + L"/images?q=cat&gbv=1";
const std::wstring kThumbs = L"http://tbn%d.thumbs.example/images?q=tbn:";

ExpectedItem image(const std::wstring& id, const std::wstring& title, const std::wstring& weblink,
                   const std::wstring& thumbnail)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    item.thumbnailUrls = {thumbnail};
    item.hiResContentUrls = {id};
    item.contentSource = ContentSourceGoogleImages;
    return item;
}

class GoogleParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(GoogleParseTest, ResultPageGivesOneItemPerResultLinkAndTheLastPagingLinks)
{
    const boost::shared_ptr<DomDocument> document =
        pageDocument(GetParam(), siteFixture("sites/google/results.html"));
    auto feed = boost::make_shared<GoogleImagesContentFeed>(kResults);
    std::wstring previous, next;
    std::vector<ContentFeed::ItemPtr> items;
    EXPECT_TRUE(feed->parsePage(document, kResults, previous, next, items));
    ASSERT_EQ(3u, items.size());
    // The image address decoded once; the title is the origin page's host
    // and port; the link is the engine's own, not decoded.
    expectItem(*items[0], image(L"http://img.example.com/cats/tabby%20one.jpg", L"www.catpages.example:8080",
                                kEngine + L"/imgres?imgurl=http%3A%2F%2Fimg.example.com%2Fcats%2Ftabby%2520one.jpg"
                                          L"&imgrefurl=http%3A%2F%2Fwww.catpages.example%3A8080%2Fcats.html%3Fa%3D1"
                                          L"&h=480&w=640",
                                L"http://tbn0.thumbs.example/images?q=tbn:one"));
    // Two images in one anchor: the first; an origin without host: no title.
    expectItem(*items[1], image(L"http://img.example.com/cats/two.jpg", L"",
                                kEngine + L"/imgres?imgurl=http%3A%2F%2Fimg.example.com%2Fcats%2Ftwo.jpg"
                                          L"&imgrefurl=%2Frelative%2Fpage.html",
                                L"http://tbn1.thumbs.example/images?q=tbn:two"));
    // No origin, a part without "=", a script address and a link around
    // text gave nothing; the frame image's link is an item all the same.
    EXPECT_EQ(L"http://img.example.com/cats/seven.jpg", items[2]->getString(L"id"));
    for (const auto& item : items)
        EXPECT_EQ(feed, item->feed());

    // The anchor around the "np" div; the second "nn" div (its id in
    // capitals), whose parent holds two anchors: the second.
    EXPECT_EQ(kEngine + L"/images?q=cat&start=0&gbv=1", previous);
    EXPECT_EQ(kEngine + L"/images?q=cat&start=20&gbv=1", next);
}

INSTANTIATE_TEST_SUITE_P(Pages, GoogleParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });

TEST(GoogleImagesContentFeed, ForcesTheBasicLayout)
{
    const struct {
        std::wstring url;
        std::wstring forced;
    } cases[] = {
        {L"http://h/images?q=cat&gbv=2", L"http://h/images?q=cat&gbv=1"},
        {L"http://h/images?q=cat", L"http://h/images?q=cat&gbv=1"},
        // The test is case-sensitive.
        {L"http://h/images?q=cat&GBV=2", L"http://h/images?q=cat&GBV=2&gbv=1"},
        // Only the digit right after the last "gbv=".
        {L"http://h/images?gbv=2&q=cat&gbv=23", L"http://h/images?gbv=2&q=cat&gbv=13"},
        {L"http://h/images?q=cat&gbv=", L"http://h/images?q=cat&gbv=&gbv=1"},
        // Without a query the pair becomes the query, before a fragment.
        {L"http://h/images", L"http://h/images?gbv=1"},
        {L"http://h/images#top", L"http://h/images?gbv=1#top"},
        {L"http://h/images?", L"http://h/images?&gbv=1"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring url = c.url;
        GoogleImagesContentFeed::forceGbv1(url);
        EXPECT_EQ(c.forced, url) << toUtf8(c.url);
    }
}

TEST(GoogleImagesContentFeed, ResultLinksNeedBothAddresses)
{
    std::wstring image, origin;
    EXPECT_TRUE(GoogleImagesContentFeed::parseResultLink(
        L"http://h/imgres?IMGURL=http%3A%2F%2Fi%2Fa.jpg&imgrefurl=http%3A%2F%2Fp%2F", image, origin));
    EXPECT_EQ(L"http://i/a.jpg", image);
    EXPECT_EQ(L"http://p/", origin);
    for (const wchar_t* href : {L"http://h/imgres?imgurl=a", L"http://h/imgres?imgrefurl=a",
                                L"http://h/imgres?imgurl=a&imgrefurl=b&x", L"http://h/imgres"}) {
        EXPECT_FALSE(GoogleImagesContentFeed::parseResultLink(href, image, origin)) << toUtf8(href);
    }
}

class GoogleImagesHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        const std::string host = toUtf8(GoogleImagesSiteData::imageSearchHost);
        pages[host + "/images?q=cat&start=20&gbv=1"] = "sites/google/results-page2.html";
        pages["www.google.com/images?q=cat&gbv=1"] = "sites/google/results.html";
        pages["www.google.com/images?q=cat&start=20&gbv=1"] = "sites/google/results-page2.html";
        serve(GoogleImagesSiteData::imageSearchHost);
        serve(L"www.google.com");
    }
};

TEST_F(GoogleImagesHandlerTest, ThePagesItSupportsAndFeeds)
{
    // The image-search host in capitals: supported without a look at the
    // images; a results page has a feed on its URL with the basic layout.
    WebPage& results = openPage(L"http://IMAGES.GOOGLE.COM/images?q=cat&gbv=2",
                                siteFixture("sites/google/results-page2.html"));
    EXPECT_TRUE(results.isSupported());
    const boost::shared_ptr<ContentFeed> feed = results.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<GoogleImagesContentFeed>(feed));
    EXPECT_EQ(L"http://IMAGES.GOOGLE.COM/images?q=cat&gbv=1", feed->url());
    EXPECT_EQ(ContentSourceGoogleImages, feed->source());
    EXPECT_EQ(1u, feed->items().size());

    // Elsewhere on the engine: supported when an image links to a result.
    WebPage& web = openPage(L"http://www.google.com/search?q=cat", siteFixture("sites/google/web-results.html"));
    EXPECT_TRUE(web.isSupported());
    EXPECT_TRUE(web.feedForPage());
    WebPage& home = openPage(L"http://www.google.com/webhp", "<html><body><a href=\"/x\"><img src=\"l.png\"></a>"
                                                             "</body></html>");
    EXPECT_FALSE(home.isSupported());
    // No results path: no feed of this adapter.
    EXPECT_FALSE(boost::dynamic_pointer_cast<GoogleImagesContentFeed>(home.feedForPage()));
    WebPage& elsewhere = openPage(L"http://www.example.com/images?q=cat", siteFixture("sites/google/results.html"));
    EXPECT_FALSE(elsewhere.isSupported());
    EXPECT_FALSE(elsewhere.feedForPage());
    EXPECT_TRUE(requested().empty());
}

TEST_F(GoogleImagesHandlerTest, ResultImagesOpenTheFeedOfTheirResultsPage)
{
    // Rule c: a result on the results page opens that page's feed at it.
    WebPage& results = openPage(kEngine + L"/images?q=cat", siteFixture("sites/google/results.html"));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    EXPECT_TRUE(results.canHandleElement(image(L"tbn:two")));
    ASSERT_TRUE(results.createFeedForElement(image(L"tbn:two"), feed, start));
    EXPECT_EQ(kResults, feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"http://img.example.com/cats/two.jpg", start->getString(L"id"));
    EXPECT_EQ(3u, feed->items().size());
    EXPECT_EQ(feed, results.feedForPage());
    // The engine's frame image is never launchable.
    EXPECT_FALSE(results.canHandleElement(image(L"frame_remove.gif")));

    // Rule a: on a web search page, the result's "prev" page, empty.
    WebPage& web = openPage(L"http://www.google.com/search?q=cat", siteFixture("sites/google/web-results.html"));
    EXPECT_FALSE(web.canHandleElement(image(L"logo.png")));
    ASSERT_TRUE(web.canHandleElement(image(L"tbn:web")));
    start.reset();
    ASSERT_TRUE(web.createFeedForElement(image(L"tbn:web"), feed, start));
    EXPECT_EQ(L"http://www.google.com/images?q=cat&gbv=1", feed->url());
    EXPECT_FALSE(start);
    EXPECT_TRUE(feed->items().empty());
    // It loads its page once items are wanted.
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(4u, feed->items().size());

    // Rule b: on a result's own page, the page's "prev" page. Any image
    // with a link counts there.
    WebPage& detail = openPage(kEngine + L"/imgres?imgurl=http%3A%2F%2Fi%2Fa.jpg&prev=/images%3Fq%3Ddog%26gbv%3D2",
                               "<html><body><a href=\"http://i/a.jpg\"><img src=\"http://i/a.jpg\"></a>"
                               "<img src=\"http://i/b.jpg\"></body></html>");
    EXPECT_TRUE(detail.canHandleElement(image(L"/a.jpg")));
    EXPECT_FALSE(detail.canHandleElement(image(L"/b.jpg")));
    start.reset();
    ASSERT_TRUE(detail.createFeedForElement(image(L"/a.jpg"), feed, start));
    EXPECT_EQ(kEngine + L"/images?q=dog&gbv=1", feed->url());
    EXPECT_FALSE(start);
    EXPECT_EQ((std::vector<std::string>{"www.google.com/images?q=cat&gbv=1",
                                        "www.google.com/images?q=cat&start=20&gbv=1"}),
              requested());
}

TEST_F(GoogleImagesHandlerTest, TheFeedPagesOnThroughTheEngine)
{
    WebPage& results = openPage(kResults, siteFixture("sites/google/results.html"));
    const boost::shared_ptr<ContentFeed> feed = results.feedForPage();
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(4u, feed->items().size());
    EXPECT_EQ(L"http://img.example.com/cats/eight.jpg", feed->items()[3]->getString(L"id"));
    EXPECT_EQ(L"eight.example", feed->items()[3]->getString(L"title"));
    EXPECT_EQ((std::vector<std::string>{toUtf8(GoogleImagesSiteData::imageSearchHost) +
                                        "/images?q=cat&start=20&gbv=1"}),
              requested());
}
