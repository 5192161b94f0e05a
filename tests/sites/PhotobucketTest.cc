// test-labels: sites-photo-social threads
// The image host's adapter: album pages read on both kinds of page, the
// single-photo view that leads on to its album, media detail pages, the
// site's own images refused, and paging served on loopback under the site's
// album host.
#include "sites/PhotobucketContentFeed.h"

#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "sites/PhotobucketPageHandler.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kHost = L"s12.photobucket.com";
const std::wstring kAlbum = L"http://" + kHost + L"/albums/x1/ana/";
const std::wstring kView = kAlbum + L"?action=view&current=a.jpg";

ExpectedItem image(const std::wstring& name, const std::wstring& fullName, const std::wstring& title,
                   const std::wstring& weblink)
{
    ExpectedItem item;
    item.id = L"albums/x1/ana/" + name;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    // On the page's host, whatever host the image came from.
    item.thumbnailUrls = {kAlbum + name};
    item.hiResContentUrls = {kAlbum + fullName};
    item.contentSource = ContentSourcePhotobucket;
    return item;
}

ParsedSitePage parse(const std::string& html, const std::wstring& url, PageKind kind = PageKind::Parsed)
{
    return parseSitePage<PhotobucketContentFeed>(kind, html, url);
}

std::string view(const std::string& fullAlt)
{
    std::string html = siteFixture("sites/photobucket/view.html");
    replaceAll(html, "@FULL_ALT@", fullAlt);
    return html;
}

class PhotobucketParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(PhotobucketParseTest, AnAlbumPageGivesItsImagesWithoutTheThumbnailPrefixAndTheExactLinks)
{
    const ParsedSitePage page = parse(siteFixture("sites/photobucket/album.html"), kAlbum, GetParam());
    const auto& items = page.items;
    ASSERT_EQ(2u, items.size());
    // "JPG" is one of the spellings; "Jpg" is not, so the full size is the
    // thumbnail.
    expectItem(*items[0], image(L"th_a.JPG", L"a.JPG", L"Pier", kView));
    expectItem(*items[1], image(L"th_b.Jpg", L"th_b.Jpg", L"Mixed", L""));
    // Exact texts; an href of a query only replaces the page's query.
    EXPECT_EQ(kAlbum + L"?start=20", page.next);
    EXPECT_EQ(kAlbum + L"?start=0", page.previous);
}

INSTANTIATE_TEST_SUITE_P(Pages, PhotobucketParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(PhotobucketContentFeed, ASinglePhotoViewGivesThePhotoThenItsAlbum)
{
    const ParsedSitePage single = parse(view("Pier"), kView);
    ASSERT_EQ(1u, single.items.size());
    expectItem(*single.items[0], image(L"a.JPG", L"a.JPG", L"Pier", L""));
    EXPECT_EQ(kAlbum, single.next);
    EXPECT_EQ(L"", single.previous);

    // The full image stands for a video: the page's images and links.
    const ParsedSitePage video = parse(view("clip.flv"), kView);
    ASSERT_EQ(1u, video.items.size());
    EXPECT_EQ(L"albums/x1/ana/th_b.jpg", video.items[0]->getString(L"id"));
    EXPECT_EQ(kAlbum + L"?start=20", video.next);

    // A media detail page: its full image only, and its links.
    const ParsedSitePage detail = parse(view("Pier"), L"http://" + kHost + L"/mediadetail/?media=a.JPG");
    ASSERT_EQ(1u, detail.items.size());
    EXPECT_EQ(L"albums/x1/ana/a.JPG", detail.items[0]->getString(L"id"));
    EXPECT_EQ(L"http://" + kHost + L"/mediadetail/?start=20", detail.next);
}

TEST(PhotobucketContentFeed, TheHistoryRebuildsItFromItsUrl)
{
    const boost::shared_ptr<ContentFeed> feed =
        ContentFeedState(ContentSourcePhotobucket, kAlbum, L"", L"", -1).createFeed();
    ASSERT_TRUE(boost::dynamic_pointer_cast<PhotobucketContentFeed>(feed));
    EXPECT_EQ(kAlbum, feed->url());
}

class PhotobucketHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        pages[toUtf8(kHost) + "/albums/x1/ana/"] = "sites/photobucket/album.html";
        pages[toUtf8(kHost) + "/albums/x1/ana/?start=20"] = "sites/photobucket/album-page2.html";
        serve(kHost);
    }
};

TEST_F(PhotobucketHandlerTest, AnImageOpensThePagesFeedAndTheViewLeadsOnToItsAlbum)
{
    WebPage& page = openPage(kView, view("Pier"));
    EXPECT_TRUE(page.isSupported());
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(page.canHandleElement(image(L"ana/a.JPG")));
    ASSERT_TRUE(page.createFeedForElement(image(L"ana/a.JPG"), feed, start));
    EXPECT_EQ(kView, feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"albums/x1/ana/a.JPG", start->getString(L"id"));

    // The album after the photo, then the album's next page; the album's
    // "prev" is the page already known.
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"albums/x1/ana/a.JPG", L"albums/x1/ana/th_a.JPG", L"albums/x1/ana/th_b.Jpg",
                                         L"albums/x1/ana/th_d.gif"}),
              property(*feed, L"id"));
    EXPECT_EQ((std::vector<std::string>{toUtf8(kHost) + "/albums/x1/ana/", toUtf8(kHost) + "/albums/x1/ana/?start=20"}),
              requested());
}

TEST_F(PhotobucketHandlerTest, TheSitesOwnImagesAreNeverLaunchableButAnyElementOfAPictureIs)
{
    WebPage& page = openPage(kAlbum, siteFixture("sites/photobucket/album.html"));
    EXPECT_FALSE(page.canHandleElement(image(L"/logo.jpg")));
    EXPECT_FALSE(page.canHandleElement(image(L"/icons/star.jpg")));
    const auto inputs = documents.back()->getElementsByTagName(L"input");
    ASSERT_EQ(1u, inputs.size());
    EXPECT_TRUE(page.canHandleElement(inputs[0]));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(page.createFeedForElement(inputs[0], feed, start));
    EXPECT_EQ(kAlbum, feed->url());
    EXPECT_FALSE(start);
    EXPECT_FALSE(openPage(L"http://www.example.com/albums/", siteFixture("sites/photobucket/album.html")).isSupported());
}
