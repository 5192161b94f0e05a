// test-labels: sites-search-social threads
// The third image search engine's adapter: result pages read item by item on
// both kinds of page, the canonical results URL of a page, the pages it
// supports, the feeds a result image opens and the item it starts at, and
// paging through the engine's pages served on loopback under its host.
#include "sites/AolImagesContentFeed.h"

#include "feeds/ContentItem.h"
#include "sites/AolImagesPageHandler.h"
#include "sites/AolImagesSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kEngine = std::wstring(L"http://") + AolImagesSiteData::searchHost;
const std::wstring kResults = kEngine + L"/aol/image?query=cats&imgsz=large";
const std::wstring kFeed = kEngine + L"/aol/image?q=cats&imgsz=large&gbv=1";

ExpectedItem image(const std::wstring& id, const std::wstring& title, const std::wstring& weblink,
                   const std::vector<std::wstring>& thumbnails)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    item.thumbnailUrls = thumbnails;
    item.hiResContentUrls = {id};
    item.contentSource = ContentSourceAolImages;
    return item;
}

class AolParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(AolParseTest, ResultPageGivesOneItemPerLinkedResultImageAndTheLastPagingSpans)
{
    const boost::shared_ptr<DomDocument> document = pageDocument(GetParam(), siteFixture("sites/aol/results.html"));
    auto feed = boost::make_shared<AolImagesContentFeed>(kFeed);
    std::wstring previous, next;
    std::vector<ContentFeed::ItemPtr> items;
    EXPECT_TRUE(feed->parsePage(document, kResults, previous, next, items));
    ASSERT_EQ(3u, items.size());
    expectItem(*items[0], image(L"http://img.example.com/cats/a.jpg", L"www.catpages.example:8080",
                                L"http://www.catpages.example:8080/a.html", {L"http://thm.thumbs.example/a.jpg"}));
    expectItem(*items[1], image(L"http://img.example.com/cats/b.jpg", L"b.example", L"http://b.example/",
                                {L"http://thm.thumbs.example/b.jpg"}));
    // A link without "host", one around text and a script image gave
    // nothing; a file thumbnail and a mail link are dropped.
    expectItem(*items[2], image(L"http://img.example.com/cats/f.jpg", L"", L"", {}));

    // Any tag's "class" in any case; the later "nextRes" wins.
    EXPECT_EQ(kEngine + L"/aol/image?q=cats&imgsz=large&gbv=1&page=0", previous);
    EXPECT_EQ(kEngine + L"/aol/image?q=cats&imgsz=large&gbv=1&page=2", next);

    // A "nextRes" span in a div without href names the page itself.
    const std::wstring second = kFeed + L"&page=2";
    previous.clear();
    items.clear();
    feed->parsePage(pageDocument(GetParam(), siteFixture("sites/aol/results-page2.html")), second, previous, next,
                    items);
    EXPECT_EQ(1u, items.size());
    EXPECT_EQ(L"", previous);
    EXPECT_EQ(second, next);
}

INSTANTIATE_TEST_SUITE_P(Pages, AolParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });

TEST(AolImagesPageHandler, SearchFeedUrlIsTheCanonicalResultsPageOfTheQuery)
{
    const struct {
        std::wstring page;
        std::wstring feed;
    } cases[] = {
        {kEngine + L"/aol/imageDetails?query=cats&imgsz=large&img=x", kFeed},
        {kEngine + L"/aol/imageDetails?img=x&QUERY=cats", kEngine + L"/aol/image?q=cats&gbv=1"},
        {kEngine + L"/aol/image?query=cats&imgsz=", kEngine + L"/aol/image?q=cats&gbv=1"},
        // Scheme, host, port and fragment stay; escapes are copied as they
        // stand.
        {L"https://search.aol.com:8443/x?query=cats%20%26%20dogs#top",
         L"https://search.aol.com:8443/aol/image?q=cats%20%26%20dogs&gbv=1#top"},
        {kEngine + L"/aol/image?q=cats", L""},
        {kEngine + L"/aol/image", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.feed, AolImagesPageHandler::searchFeedUrl(c.page)) << toUtf8(c.page);
}

TEST(AolImagesContentFeed, ResultLinksNeedAllThreeParameters)
{
    std::wstring imageUrl, thumbnail, sourcePage;
    EXPECT_TRUE(AolImagesContentFeed::parseResultLink(L"http://h/d?IMG=http%3A%2F%2Fi%2Fa.jpg&thumburl=t&host=p",
                                                      imageUrl, thumbnail, sourcePage));
    EXPECT_EQ(L"http://i/a.jpg", imageUrl);
    EXPECT_EQ(L"t", thumbnail);
    EXPECT_EQ(L"p", sourcePage);
    for (const wchar_t* link : {L"http://h/d?img=a&thumburl=t", L"http://h/d?img=a&host=p",
                                L"http://h/d?thumburl=t&host=p", L"http://h/d?img=a&thumburl=t&host=p&broken"})
        EXPECT_FALSE(AolImagesContentFeed::parseResultLink(link, imageUrl, thumbnail, sourcePage)) << toUtf8(link);
}

class AolImagesHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        const std::string host = toUtf8(AolImagesSiteData::searchHost);
        pages[host + "/aol/image?q=cats&imgsz=large&gbv=1&page=2"] = "sites/aol/results-page2.html";
        serve(AolImagesSiteData::searchHost);
    }

    boost::shared_ptr<DomNode> thumbnail(const std::wstring& name) { return image(L"thm.thumbs.example/" + name); }
};

TEST_F(AolImagesHandlerTest, ThePagesItSupportsAndTheirCanonicalFeed)
{
    WebPage& results = openPage(kResults, siteFixture("sites/aol/results.html"));
    EXPECT_TRUE(results.isSupported());
    const boost::shared_ptr<ContentFeed> feed = results.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<AolImagesContentFeed>(feed));
    EXPECT_EQ(kFeed, feed->url());
    EXPECT_EQ(3u, feed->items().size());
    // The page's next link is followed from the canonical feed.
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(L"http://img.example.com/cats/g.jpg", feed->items().back()->getString(L"id"));
    EXPECT_EQ((std::vector<std::string>{toUtf8(AolImagesSiteData::searchHost) +
                                        "/aol/image?q=cats&imgsz=large&gbv=1&page=2"}),
              requested());

    WebPage& details = openPage(kEngine + L"/aol/ImageDetails?query=cats", "<html><body></body></html>");
    EXPECT_TRUE(details.isSupported());
    // No "query": no page feed.
    WebPage& home = openPage(kEngine + L"/aol/image?q=cats", "<html><body></body></html>");
    EXPECT_TRUE(home.isSupported());
    EXPECT_FALSE(home.feedForPage());
    WebPage& web = openPage(kEngine + L"/aol/search?query=cats", "<html><body></body></html>");
    EXPECT_FALSE(web.isSupported());
}

TEST_F(AolImagesHandlerTest, AResultImageOpensTheFeedOfItsPageAtItsItem)
{
    WebPage& results = openPage(kResults, siteFixture("sites/aol/results.html"));
    // The result link must say "src=image".
    EXPECT_TRUE(results.canHandleElement(thumbnail(L"a.jpg")));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(results.createFeedForElement(thumbnail(L"a.jpg"), feed, start));
    // Keyed by the page URL, apart from the canonical page feed.
    EXPECT_EQ(kResults, feed->url());
    EXPECT_NE(feed, results.feedForPage());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"http://img.example.com/cats/a.jpg", start->getString(L"id"));
    // A link without "imgurl" finds its item by "img".
    start.reset();
    ASSERT_TRUE(results.createFeedForElement(thumbnail(L"b.jpg"), feed, start));
    ASSERT_TRUE(start);
    EXPECT_EQ(L"http://img.example.com/cats/b.jpg", start->getString(L"id"));

    // Not launchable: a page off the engine's host or path, or a link
    // without "src=image".
    const std::string page = "<html><body><a href=\"/aol/imageDetails?src=image&amp;img=x\"><img src=\"a.jpg\"></a>"
                             "<a href=\"/aol/imageDetails?img=x\"><img src=\"b.jpg\"></a></body></html>";
    EXPECT_TRUE(openPage(kResults, page).canHandleElement(image(L"a.jpg")));
    EXPECT_FALSE(openPage(kResults, page).canHandleElement(image(L"b.jpg")));
    EXPECT_FALSE(openPage(L"http://www.aol.com/aol/image?query=cats", page).canHandleElement(image(L"a.jpg")));
    EXPECT_FALSE(openPage(kEngine + L"/aol/search?query=cats", page).canHandleElement(image(L"a.jpg")));
}

TEST_F(AolImagesHandlerTest, OnADetailPageTheQueryIsEncodedIntoTheResultsUrl)
{
    WebPage& details = openPage(kEngine + L"/aol/imageDetails?query=cats%20%26%20dogs%23two&img=x",
                                "<html><body><a href=\"/aol/imageDetails?src=image&amp;img=y\"><img src=\"a.jpg\"></a>"
                                "</body></html>");
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(details.createFeedForElement(image(L"a.jpg"), feed, start));
    EXPECT_EQ(kEngine + L"/aol/image?query=cats%20%26%20dogs%23two", feed->url());
    EXPECT_FALSE(start);
    EXPECT_TRUE(feed->items().empty());
    EXPECT_TRUE(requested().empty());
}
