// test-labels: sites-photo-social threads
// The web-album service's adapter: an album page read on both kinds of page
// (one item per photo whatever its size, two sizes asked of the image
// servers), the pages it supports beside the image search engine that shares
// its site label, and the feed its photos open.
#include "sites/PicasaContentFeed.h"

#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "sites/GoogleImagesContentFeed.h"
#include "sites/GoogleImagesSiteData.h"
#include "sites/PicasaPageHandler.h"
#include "sites/PicasaSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kAlbum = std::wstring(L"http://") + PicasaSiteData::albumHost + L"/ana/Trip";
const std::wstring kImages = L"http://" + fromUtf8(picasaImageServer()) + L"/_ab/AAA";

ExpectedItem photo(const std::wstring& key, const std::wstring& title)
{
    ExpectedItem item;
    item.id = key;
    item.title = title;
    item.weblink = kAlbum;
    item.mimeType = L"image";
    item.thumbnailUrls = {key + L"?imgmax=144"};
    item.hiResContentUrls = {key + L"?imgmax=1024"};
    item.contentSource = ContentSourcePicasa;
    return item;
}

class PicasaParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(PicasaParseTest, AnAlbumPageGivesOneItemPerPhotoAtTwoSizesAndNoOtherPage)
{
    const ParsedSitePage page =
        parseSitePage<PicasaContentFeed>(GetParam(), siteFixture("sites/picasa/album.html"), kAlbum, L"http://stale/");
    const auto& items = page.items;
    ASSERT_EQ(3u, items.size());
    // The size folder goes and one character of the name stays: both sizes
    // of the first photo have one key. ".JPG" counts, "jpeg" does not.
    expectItem(*items[0], photo(kImages + L"/BBB/I", L"Lake"));
    // Without a link: no title; the query is dropped from the key.
    expectItem(*items[1], photo(kImages + L"/CCC/l", L""));
    expectItem(*items[2], photo(kImages + L"/BBB/I", L"Lake again"));
    EXPECT_EQ(L"", page.previous);
    EXPECT_EQ(L"", page.next);

    // No qualifying image: an empty, complete page.
    const ParsedSitePage none =
        parseSitePage<PicasaContentFeed>(GetParam(), "<html><body><img src=\"x.jpg\"></body></html>", kAlbum);
    EXPECT_TRUE(none.items.empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, PicasaParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(PicasaContentFeed, TheHistoryRebuildsItFromItsUrl)
{
    const boost::shared_ptr<ContentFeed> feed = ContentFeedState(ContentSourcePicasa, kAlbum, L"", L"", -1).createFeed();
    ASSERT_TRUE(boost::dynamic_pointer_cast<PicasaContentFeed>(feed));
    EXPECT_EQ(kAlbum, feed->url());
}

class PicasaHandlerTest : public SitePageFixture {};

TEST_F(PicasaHandlerTest, AlbumPagesAreTheAdaptersAndImageSearchesTheEngines)
{
    // An album page: supported, its feed filled from the page, a photo
    // opening it at the photo's item.
    WebPage& album = openPage(kAlbum, siteFixture("sites/picasa/album.html"));
    EXPECT_TRUE(album.isSupported());
    const boost::shared_ptr<ContentFeed> feed = album.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<PicasaContentFeed>(feed));
    EXPECT_EQ(kAlbum, feed->url());
    EXPECT_EQ(3u, feed->items().size());
    boost::shared_ptr<ContentFeed> opened;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(album.canHandleElement(image(L"s72/IMG_1")));
    ASSERT_TRUE(album.createFeedForElement(image(L"s72/IMG_1"), opened, start));
    EXPECT_EQ(feed, opened);
    ASSERT_TRUE(start);
    EXPECT_EQ(kImages + L"/BBB/I", start->getString(L"id"));
    EXPECT_FALSE(album.canHandleElement(image(L"pic.jpeg")));
    EXPECT_FALSE(album.canHandleElement(image(L"intl/logo")));

    // The engine's result page, with the same label and the same images:
    // the engine's feed, never this adapter's.
    WebPage& results = openPage(std::wstring(L"http://") + GoogleImagesSiteData::imageSearchHost + L"/images?q=lake",
                                siteFixture("sites/picasa/album.html"));
    EXPECT_TRUE(results.isSupported());
    EXPECT_TRUE(boost::dynamic_pointer_cast<GoogleImagesContentFeed>(results.feedForPage()));
    EXPECT_FALSE(results.canHandleElement(image(L"s72/IMG_1")));

    // Another page of the label is neither's.
    WebPage& other = openPage(L"http://www.google.com/intl/about.html", siteFixture("sites/picasa/album.html"));
    EXPECT_FALSE(other.isSupported());
    EXPECT_FALSE(other.feedForPage());
    EXPECT_TRUE(requested().empty());
}
