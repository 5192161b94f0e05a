// test-labels: sites-search-social threads
// The fourth image search engine's adapter: its result page read item by
// item on both kinds of page, keyed by the thumbnails, with the full-size
// image of each link or an empty entry; one page only; the pages it supports
// and the feed a result thumbnail opens.
#include "sites/LiveSearchImagesContentFeed.h"

#include "core/utils/DomDocument.h"
#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/LiveSearchImagesPageHandler.h"
#include "sites/LiveSearchImagesSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kEngine = std::wstring(L"http://") + LiveSearchImagesSiteData::searchHost;
const std::wstring kResults = kEngine + L"/images/results.aspx?q=cats";
const std::wstring kThumbs = std::wstring(L"http://") + LiveSearchImagesSiteData::thumbnailHost;

ExpectedItem image(const std::wstring& id, const std::wstring& title, const std::wstring& weblink,
                   const std::wstring& thumbnail, const std::wstring& fullSize)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    item.thumbnailUrls = {thumbnail};
    item.hiResContentUrls = {fullSize};
    item.contentSource = ContentSourceLiveSearchImages;
    return item;
}

class LiveSearchParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(LiveSearchParseTest, ResultPageGivesOneItemPerThumbnailAndNoPagingLinks)
{
    const boost::shared_ptr<DomDocument> document =
        pageDocument(GetParam(), siteFixture("sites/live/results.html"));
    auto feed = boost::make_shared<LiveSearchImagesContentFeed>(kResults);
    std::wstring previous = L"x", next = L"x";
    std::vector<ContentFeed::ItemPtr> items;
    EXPECT_TRUE(feed->parsePage(document, kResults, previous, next, items));
    ASSERT_EQ(4u, items.size());
    // "furl" before "imgurl"; the link and source as the page element gives
    // them, resolved and decoded.
    expectItem(*items[0], image(L"thumbnail.aspx?q=1", L"A \"tabby\" cat",
                                kEngine + L"/images/results.aspx?q=cats&view=detail&furl=http://img.example.com/cats/tabby.jpg"
                                          L"&imgurl=http://img.example.com/cats/not-a.jpg",
                                kThumbs + L"/images/thumbnail.aspx?q=1", L"http://img.example.com/cats/tabby.jpg"));
    // The same key twice gives two items; a "furl" not starting with "http"
    // lets "imgurl" decide.
    EXPECT_EQ(L"thumbnail.aspx?q=1", items[1]->getString(L"id"));
    EXPECT_EQ(std::vector<std::wstring>{L"http://img.example.com/cats/b.jpg"},
              items[1]->getStringList(L"hiResContentUrls"));
    // A parameter right after "?" is not read: the empty entry stays.
    expectItem(*items[2], image(L"thumbnail.aspx?q=3", L"c",
                                kEngine + L"/images/results.aspx?furl=http://img.example.com/cats/c.jpg",
                                kThumbs + L"/images/thumbnail.aspx?q=3", L""));
    // The key starts after the last slash before "thumbnail", any character
    // and "aspx"; "iu" is the last choice.
    EXPECT_EQ(L"thumbnailXaspx?q=4", items[3]->getString(L"id"));
    EXPECT_EQ(std::vector<std::wstring>{L"http://img.example.com/cats/d.jpg"},
              items[3]->getStringList(L"hiResContentUrls"));
    // The page's "Next" link is not followed.
    EXPECT_EQ(L"", previous);
    EXPECT_EQ(L"", next);
}

INSTANTIATE_TEST_SUITE_P(Pages, LiveSearchParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });

class LiveSearchImagesHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        pages[toUtf8(LiveSearchImagesSiteData::searchHost) + "/images/results.aspx?q=cats"] = "sites/live/results.html";
        serve(LiveSearchImagesSiteData::searchHost);
    }
};

TEST_F(LiveSearchImagesHandlerTest, AResultThumbnailOpensThePageFeedAtItsItem)
{
    WebPage& results = openPage(kResults, siteFixture("sites/live/results.html"));
    EXPECT_TRUE(results.isSupported());
    EXPECT_FALSE(results.canHandleElement(image(L"thumbs.example.com/")));
    ASSERT_TRUE(results.canHandleElement(image(L"q=3")));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(results.createFeedForElement(image(L"q=3"), feed, start));
    EXPECT_EQ(kResults, feed->url());
    EXPECT_EQ(feed, results.feedForPage());
    EXPECT_EQ(4u, feed->items().size());
    ASSERT_TRUE(start);
    EXPECT_EQ(feed->items()[2], start);
    // An image button with a result thumbnail is launchable too; its key is
    // not among the page's items.
    const auto buttons = documents.back()->getElementsByTagName(L"input");
    ASSERT_EQ(1u, buttons.size());
    EXPECT_TRUE(results.canHandleElement(buttons[0]));
    start.reset();
    ASSERT_TRUE(results.createFeedForElement(buttons[0], feed, start));
    EXPECT_FALSE(start);

    // The second site label; other pages of the engine are not supported.
    EXPECT_TRUE(openPage(L"http://search.msn.com/images/results.aspx?q=x", "<html></html>").isSupported());
    EXPECT_FALSE(openPage(kEngine + L"/results.aspx?q=cats", "<html></html>").isSupported());
}

TEST_F(LiveSearchImagesHandlerTest, ARebuiltFeedLoadsItsOnePage)
{
    const boost::shared_ptr<ContentFeed> feed =
        ContentFeedState(ContentSourceLiveSearchImages, kResults, L"", L"", -1).createFeed();
    ASSERT_TRUE(boost::dynamic_pointer_cast<LiveSearchImagesContentFeed>(feed));
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(4u, feed->items().size());
    EXPECT_EQ((std::vector<std::string>{toUtf8(LiveSearchImagesSiteData::searchHost) + "/images/results.aspx?q=cats"}),
              requested());
}
