// test-labels: sites-photo-social threads
// The social network's adapter: its album pages read photo by photo on both
// kinds of page, the "#/" fold, the feeds a photo, an album cover and a
// profile picture open on album, photo, search and profile pages, and paging
// through an album served on loopback under the site's hosts.
#include "sites/FacebookContentFeed.h"

#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "sites/FacebookPageHandler.h"
#include "sites/FacebookSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kSite = std::wstring(L"http://") + FacebookSiteData::mainHost;
const std::wstring kAlbum = kSite + L"/album.php?aid=5&id=7";
const std::wstring kPhotos = fromUtf8(facebookPhotoServer());

ExpectedItem photo(const std::wstring& folder, const std::wstring& id, const std::wstring& title,
                   const std::wstring& weblink)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    item.thumbnailUrls = {kPhotos + folder + L"/s" + id, kPhotos + folder + L"/t" + id};
    item.hiResContentUrls = {kPhotos + folder + L"/n" + id};
    item.contentSource = ContentSourceFacebook;
    return item;
}

class FacebookParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(FacebookParseTest, AnAlbumPageGivesItsPhotosInEverySizeAndTheLastExactNextLink)
{
    const ParsedSitePage page =
        parseSitePage<FacebookContentFeed>(GetParam(), siteFixture("sites/facebook/album.html"), kAlbum);
    const auto& items = page.items;
    ASSERT_EQ(3u, items.size());
    // ".../123/s123_456_789.jpg": the id after the size letter, both
    // thumbnail letters, then the full size.
    expectItem(*items[0], photo(L"/v1/123", L"123_456_789.jpg", L"On the beach",
                                kSite + L"/photo.php?pid=11&id=7&subj=7&view=all"));
    expectItem(*items[1], photo(L"/v1/124", L"124_1_2.jpg", L"", kSite + L"/photo.php?pid=12&id=7"));
    // Without a link: a photo of the page all the same, with no link.
    expectItem(*items[2], photo(L"/v1/125", L"125_3_4.jpg", L"Loose", L""));
    for (const auto& item : items)
        EXPECT_EQ(page.feed, item->feed());
    // Only the exact text counts, and the last such anchor.
    EXPECT_EQ(kAlbum + L"&page=2", page.next);
    EXPECT_EQ(L"", page.previous);
}

INSTANTIATE_TEST_SUITE_P(Pages, FacebookParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(FacebookContentFeed, HashUrlsFoldToTheSiteRootAndThePageBehindTheMark)
{
    const struct {
        std::wstring url;
        std::wstring folded;
    } cases[] = {
        {kSite + L"/home.php?ref=home#/album.php?aid=5&id=7", kAlbum},
        {kSite + L"/profile_view-2.php#/photo.php?pid=1", kSite + L"/photo.php?pid=1"},
        // Nothing behind the mark, no script page, another site, no mark.
        {kSite + L"/home.php#/", kSite + L"/home.php#/"},
        {kSite + L"/#/album.php?aid=5", kSite + L"/#/album.php?aid=5"},
        {L"http://www.example.com/home.php#/album.php", L"http://www.example.com/home.php#/album.php"},
        {L"http://www.facebookXcom/home.php#/album.php", L"http://www.facebookXcom/home.php#/album.php"},
        {kAlbum, kAlbum},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.folded, foldFacebookHashUrl(c.url)) << toUtf8(c.url);
}

TEST(FacebookContentFeed, TheHistoryRebuildsItFromItsUrl)
{
    const boost::shared_ptr<ContentFeed> feed = ContentFeedState(ContentSourceFacebook, kAlbum, L"", L"", -1).createFeed();
    ASSERT_TRUE(boost::dynamic_pointer_cast<FacebookContentFeed>(feed));
    EXPECT_EQ(kAlbum, feed->url());
    EXPECT_TRUE(feed->items().empty());
}

class FacebookHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        const std::string host = toUtf8(FacebookSiteData::mainHost);
        pages[host + "/album.php?aid=5&id=7"] = "sites/facebook/album.html";
        pages[host + "/album.php?aid=5&id=7&page=2"] = "sites/facebook/album-page2.html";
        pages[host + "/photo_search.php?view=all&id=7"] = "sites/facebook/search.html";
        serve(FacebookSiteData::mainHost);
    }

    // The feed and start item the element opens; false when none.
    bool open(WebPage& page, const boost::shared_ptr<DomNode>& element, boost::shared_ptr<ContentFeed>& feed,
              boost::shared_ptr<ContentItem>& start)
    {
        feed.reset();
        start.reset();
        return page.createFeedForElement(element, feed, start);
    }
};

TEST_F(FacebookHandlerTest, APhotoOfAnAlbumOpensThePagesFeedAtItAndTheFeedPagesOn)
{
    // Behind a "#/" mark: the feed is on the folded album page, filled from
    // the page's document.
    WebPage& page = openPage(kSite + L"/home.php#/album.php?aid=5&id=7", siteFixture("sites/facebook/album.html"));
    EXPECT_TRUE(page.isSupported());
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(page.canHandleElement(image(L"t124_1_2")));
    ASSERT_TRUE(open(page, image(L"t124_1_2"), feed, start));
    ASSERT_TRUE(boost::dynamic_pointer_cast<FacebookContentFeed>(feed));
    EXPECT_EQ(kAlbum, feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"124_1_2.jpg", start->getString(L"id"));
    EXPECT_EQ(3u, feed->items().size());

    // Links to other sites and to the applications, and application
    // images, are refused; the cover and the profile picture are
    // launchable, and so is a photo without an id, which opens the feed with
    // no start item.
    for (const wchar_t* refused : {L"s9_1_2", L"s8_1_2", L"app_5"})
        EXPECT_FALSE(page.canHandleElement(image(refused))) << toUtf8(refused);
    EXPECT_TRUE(page.canHandleElement(image(L"s200_1_2")));
    EXPECT_TRUE(page.canHandleElement(image(L"q7_1")));
    boost::shared_ptr<ContentFeed> same;
    ASSERT_TRUE(open(page, image(L"x126"), same, start));
    EXPECT_EQ(feed, same);
    EXPECT_FALSE(start);

    // The button's feed is on the page URL as it stands: another feed.
    const boost::shared_ptr<ContentFeed> own = page.feedForPage();
    EXPECT_EQ(page.url(), own->url());
    EXPECT_NE(feed, own);

    // The album pages on along its exact "next" link, then ends.
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"123_456_789.jpg", L"124_1_2.jpg", L"125_3_4.jpg", L"127_7_8.jpg"}),
              property(*feed, L"id"));
    EXPECT_EQ((std::vector<std::string>{toUtf8(FacebookSiteData::mainHost) + "/album.php?aid=5&id=7&page=2"}),
              requested());
}

TEST_F(FacebookHandlerTest, PhotosOfSearchPagesOpenTheSearchWithTheirLinksValues)
{
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    // Without "view=" in the page: a search built from the link, unfilled.
    WebPage& bare = openPage(kSite + L"/photo_search.php?id=9", siteFixture("sites/facebook/album.html"));
    ASSERT_TRUE(open(bare, image(L"s123_456_789"), feed, start));
    EXPECT_EQ(kSite + L"/photo_search.php?id=7&view=all", feed->url());
    EXPECT_FALSE(start);
    EXPECT_TRUE(feed->items().empty());
    // A link without either value leaves its place empty.
    ASSERT_TRUE(open(bare, image(L"t124_1_2"), feed, start));
    EXPECT_EQ(kSite + L"/photo_search.php?id=&view=", feed->url());

    // With "view=": the page's own feed at the photo.
    WebPage& viewed = openPage(kSite + L"/photo_search.php?id=7&view=all", siteFixture("sites/facebook/album.html"));
    ASSERT_TRUE(open(viewed, image(L"s123_456_789"), feed, start));
    EXPECT_EQ(viewed.url(), feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"123_456_789.jpg", start->getString(L"id"));
}

TEST_F(FacebookHandlerTest, OnAPhotosPageTheLastBackToLinkDecides)
{
    const std::wstring url = kSite + L"/photo.php?pid=11&id=7";
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    // The later anchor holds both "aid=" and "photo_search": the album it
    // names.
    WebPage& both = openPage(url, siteFixture("sites/facebook/photo.html"));
    ASSERT_TRUE(open(both, image(L"n123_456_789"), feed, start));
    EXPECT_EQ(kSite + L"/photo_search.php?id=7&aid=3&from=photo_search", feed->url());
    EXPECT_FALSE(start);

    // A search link: its page with the photo link's values.
    std::string html = siteFixture("sites/facebook/photo.html");
    replaceAll(html, "id=7&amp;aid=3&amp;from=photo_search", "id=7&amp;view=all");
    WebPage& search = openPage(url, html);
    ASSERT_TRUE(open(search, image(L"n123_456_789"), feed, start));
    EXPECT_EQ(kSite + L"/photo_search.php?id=7&view=tagged", feed->url());

    // No "back to" anchor: nothing to open.
    WebPage& alone = openPage(url, "<html><body><a href=\"/photo.php?pid=2\"><img src=\"" + facebookPhotoServer() +
                                       "/v1/1/s1_2_3.jpg\"></a><a href=\"/album.php?aid=1\">Album</a></body></html>");
    EXPECT_TRUE(alone.canHandleElement(image(L"s1_2_3")));
    EXPECT_FALSE(open(alone, image(L"s1_2_3"), feed, start));
    EXPECT_FALSE(feed);
}

TEST_F(FacebookHandlerTest, CoversOpenTheirAlbumAndProfilePicturesThePersonsPhotos)
{
    WebPage& page = openPage(kSite + L"/profile.php?id=3", siteFixture("sites/facebook/profile.html"));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(open(page, image(L"s200_9_9"), feed, start));
    EXPECT_EQ(kAlbum, feed->url());
    EXPECT_FALSE(start);
    EXPECT_TRUE(feed->items().empty());

    // The link's "id" wins over the number in the picture.
    ASSERT_TRUE(open(page, image(L"q99_1"), feed, start));
    EXPECT_EQ(kSite + L"/photo_search.php?view=all&id=7", feed->url());
    EXPECT_FALSE(start);
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(1u, feed->items().size());

    // A query part without "=": no parameters, the picture's number.
    ASSERT_TRUE(open(page, image(L"s8_2"), feed, start));
    EXPECT_EQ(kSite + L"/photo_search.php?view=all&id=8", feed->url());
    EXPECT_EQ(3u, page.feeds().size());

    // A page of another site is never the handler's.
    WebPage& elsewhere = openPage(L"http://www.example.com/album.php", siteFixture("sites/facebook/album.html"));
    EXPECT_FALSE(elsewhere.isSupported());
    EXPECT_FALSE(elsewhere.canHandleElement(image(L"s123_456_789")));
}
