// test-labels: sites-search-social threads
// The picture search engine's adapter: result pages read item by item on both
// kinds of page, the anchor chosen for an image, the forced script-free
// layout, the pages it supports, the results page a clicked image opens, and
// paging through the engine's pages served on loopback under its host.
#include "sites/AskImagesContentFeed.h"

#include "feeds/ContentItem.h"
#include "sites/AskImagesPageHandler.h"
#include "sites/AskImagesSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kEngine = std::wstring(L"http://") + AskImagesSiteData::searchHost;
const std::wstring kResults = kEngine + L"/pictures?q=cats&jss=0";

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
    item.contentSource = ContentSourceAskImages;
    return item;
}

class AskParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(AskParseTest, ResultPageGivesOneItemPerResultLinkAndTheFirstPagingLinks)
{
    const boost::shared_ptr<DomDocument> document = pageDocument(GetParam(), siteFixture("sites/ask/results.html"));
    auto feed = boost::make_shared<AskImagesContentFeed>(kResults);
    std::wstring previous, next;
    std::vector<ContentFeed::ItemPtr> items;
    EXPECT_TRUE(feed->parsePage(document, kResults, previous, next, items));
    ASSERT_EQ(3u, items.size());
    // The cell's text anchor comes before the image's own, so it names the
    // image; the title is the result link's own host.
    expectItem(*items[0], image(L"http://img.example.com/cats/ask-one.jpg", L"www.ask.com",
                                kEngine + L"/fr?imagesrc=http%3A%2F%2Fimg.example.com%2Fcats%2Fask-one.jpg"
                                          L"&desturi=http%3A%2F%2Fwww.catpages.example%2Fa.html",
                                L"http://thm.thumbs.example/t/one.jpg"));
    // No earlier anchor: the image's own; its host keeps the port.
    expectItem(*items[1], image(L"http://img.example.com/cats/two.jpg", L"www.ask.com:8080",
                                L"http://www.ask.com:8080/fr?desturi=http%3A%2F%2Fp.example%2F"
                                L"&imagesrc=http%3A%2F%2Fimg.example.com%2Fcats%2Ftwo.jpg",
                                L"http://thm.thumbs.example/t/two.jpg"));
    // "?" and "=" encoded: the whole link is decoded first, the image once
    // more; a relative source is resolved.
    expectItem(*items[2], image(L"http://img.example.com/cats/three.jpg", L"www.ask.com",
                                kEngine + L"/fr%3Fimagesrc%3Dhttp%253A%252F%252Fimg.example.com%252Fcats%252Fthree.jpg"
                                          L"%26desturi%3Dhttp%253A%252F%252Fp.example%252F",
                                kEngine + L"/t/three.jpg"));
    // The engine's own image, a link without "desturi" and a script image
    // gave nothing.
    for (const auto& item : items)
        EXPECT_EQ(feed, item->feed());

    // The first "L7" anchor of each label; "jss=0" forced.
    EXPECT_EQ(kEngine + L"/pictures?q=cats&page=0&jss=0", previous);
    EXPECT_EQ(kEngine + L"/pictures?q=cats&page=2&jss=0", next);
}

INSTANTIATE_TEST_SUITE_P(Pages, AskParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });

TEST(AskImagesContentFeed, ForcesTheScriptFreeLayout)
{
    const struct {
        std::wstring url;
        std::wstring forced;
    } cases[] = {
        {L"http://h/pictures?q=cat&jss=1", L"http://h/pictures?q=cat&jss=0"},
        {L"http://h/pictures?q=cat", L"http://h/pictures?q=cat&jss=0"},
        {L"http://h/pictures?jss=1&q=cat&jss=12", L"http://h/pictures?jss=1&q=cat&jss=02"},
        {L"http://h/pictures?q=cat&JSS=1", L"http://h/pictures?q=cat&JSS=1&jss=0"},
        // Without a query the pair becomes the query; the path is kept.
        {L"http://h/pictures", L"http://h/pictures?jss=0"},
        {L"http://h/pictures#top", L"http://h/pictures?jss=0#top"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring url = c.url;
        AskImagesContentFeed::forceJss0(url);
        EXPECT_EQ(c.forced, url) << toUtf8(c.url);
    }
}

TEST(AskImagesContentFeed, ResultLinksNeedBothParameters)
{
    std::wstring imageUrl, sourcePage;
    EXPECT_TRUE(AskImagesContentFeed::parseResultLink(
        L"http://h/fr%3FImageSrc%3Dhttp%253A%252F%252Fi%252Fa.jpg%26desturi%3Dhttp%253A%252F%252Fp%252F", imageUrl,
        sourcePage));
    EXPECT_EQ(L"http://i/a.jpg", imageUrl);
    EXPECT_EQ(L"http://p/", sourcePage);
    for (const wchar_t* link : {L"http://h/fr?imagesrc=a", L"http://h/fr?desturi=a", L"http://h/fr",
                                L"http://h/fr?imagesrc=a&desturi=b&broken"}) {
        EXPECT_FALSE(AskImagesContentFeed::parseResultLink(link, imageUrl, sourcePage)) << toUtf8(link);
    }
}

class AskImagesHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        const std::string host = toUtf8(AskImagesSiteData::searchHost);
        pages[host + "/pictures?q=cats&jss=0"] = "sites/ask/results.html";
        pages[host + "/pictures?q=cats&page=2&jss=0"] = "sites/ask/results-page2.html";
        serve(AskImagesSiteData::searchHost);
    }
};

TEST_F(AskImagesHandlerTest, PictureAndFramePagesAreSupportedAndEveryPageHasAFeed)
{
    for (const wchar_t* path : {L"/pictures?q=cats", L"/FR?ftburi=x"}) {
        WebPage& page = openPage(kEngine + path, "<html><body></body></html>");
        EXPECT_TRUE(page.isSupported()) << toUtf8(path);
    }
    // A web results page is not supported, yet has the adapter's feed on its
    // own URL, read from its document.
    WebPage& web = openPage(kEngine + L"/web?q=cats", siteFixture("sites/ask/results.html"));
    EXPECT_FALSE(web.isSupported());
    const boost::shared_ptr<ContentFeed> feed = web.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<AskImagesContentFeed>(feed));
    EXPECT_EQ(kEngine + L"/web?q=cats", feed->url());
    EXPECT_EQ(3u, feed->items().size());
    WebPage& elsewhere = openPage(L"http://www.example.com/pictures?q=cats", siteFixture("sites/ask/results.html"));
    EXPECT_FALSE(elsewhere.isSupported());
    EXPECT_FALSE(elsewhere.feedForPage());
    EXPECT_TRUE(requested().empty());
}

TEST_F(AskImagesHandlerTest, AResultImageOpensTheResultsPageItBelongsTo)
{
    // Rule c: on the results page, its own feed with "jss=0", read as the
    // page at its own URL, at the clicked image.
    WebPage& results = openPage(kEngine + L"/pictures?q=cats", siteFixture("sites/ask/results.html"));
    EXPECT_FALSE(results.canHandleElement(image(L"logo.gif")));
    ASSERT_TRUE(results.canHandleElement(image(L"t/two.jpg")));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(results.createFeedForElement(image(L"t/two.jpg"), feed, start));
    EXPECT_EQ(kResults, feed->url());
    EXPECT_EQ(3u, feed->items().size());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"http://img.example.com/cats/two.jpg", start->getString(L"id"));

    // Rule a: on a web results page, the frame link's relative "ftburi",
    // resolved against the page; loaded once items are wanted.
    WebPage& web = openPage(kEngine + L"/web?q=cats",
                            "<html><body><a href=\"/fr?ftburi=%252Fpictures%253Fq%253Dcats%2526jss%253D1"
                            "&amp;imagesrc=http%253A%252F%252Fimg.example.com%252Fcats%252Ftwo.jpg\">"
                            "<img src=\"http://thm.thumbs.example/t/web.jpg\"></a></body></html>");
    ASSERT_TRUE(web.canHandleElement(image(L"t/web.jpg")));
    start.reset();
    ASSERT_TRUE(web.createFeedForElement(image(L"t/web.jpg"), feed, start));
    EXPECT_EQ(kResults, feed->url());
    EXPECT_FALSE(start);
    EXPECT_TRUE(feed->items().empty());
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"http://img.example.com/cats/ask-one.jpg", L"http://img.example.com/cats/two.jpg",
                                         L"http://img.example.com/cats/three.jpg",
                                         L"http://img.example.com/cats/eleven.jpg"}),
              property(*feed, L"id"));

    // Rule b: on a frame page, the page's absolute "ftburi" as it stands;
    // any linked image counts there.
    WebPage& frame = openPage(kEngine + L"/fr?ftburi=http%3A%2F%2Fwww.ask.com%2Fpictures%3Fq%3Ddogs",
                              "<html><body><a href=\"http://i.example/a.jpg\"><img src=\"http://i.example/a.jpg\">"
                              "</a><img src=\"http://i.example/b.jpg\"></body></html>");
    EXPECT_TRUE(frame.canHandleElement(image(L"/a.jpg")));
    EXPECT_FALSE(frame.canHandleElement(image(L"/b.jpg")));
    start.reset();
    ASSERT_TRUE(frame.createFeedForElement(image(L"/a.jpg"), feed, start));
    EXPECT_EQ(kEngine + L"/pictures?q=dogs&jss=0", feed->url());
    EXPECT_FALSE(start);
    // Only rule a's feed asked the engine for pages.
    const std::string host = toUtf8(AskImagesSiteData::searchHost);
    EXPECT_EQ((std::vector<std::string>{host + "/pictures?q=cats&jss=0", host + "/pictures?q=cats&page=2&jss=0"}),
              requested());
}

TEST_F(AskImagesHandlerTest, AFrameLinkToAnotherSchemeOpensNothing)
{
    WebPage& frame = openPage(kEngine + L"/fr?ftburi=javascript%3Aalert(1)",
                              "<html><body><a href=\"http://i.example/a.jpg\"><img src=\"http://i.example/a.jpg\">"
                              "</a></body></html>");
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    EXPECT_FALSE(frame.createFeedForElement(image(L"/a.jpg"), feed, start));
    EXPECT_FALSE(feed);
}
