// test-labels: sites-search-social threads
// The third social site's adapter: a page's photos read on both kinds of
// page with the five size candidates in order, never paging, and the feeds a
// photo, an album cover and a profile picture open, served on loopback under
// the site's host.
#include "sites/Hi5ContentFeed.h"

#include "feeds/ContentItem.h"
#include "sites/Hi5PageHandler.h"
#include "sites/Hi5SiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kSite = std::wstring(L"http://") + Hi5SiteData::mainHost;
const std::wstring kPhotos = kSite + L"/friend/photos/displayPhotoUser.do?ownerId=77";

// Appends each ending to the stem and keeps the order given, so a comparison with the result
// checks the order of the candidates as well as their addresses.
std::vector<std::wstring> sizes(const std::wstring& stem, std::initializer_list<const wchar_t*> endings)
{
    std::vector<std::wstring> urls;
    for (const wchar_t* ending : endings)
        urls.push_back(stem + ending);
    return urls;
}

class Hi5ParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

// The test runs once for each page kind, and the same expectations must hold for both. The three
// items cover an absolute image address, a relative one and a name without ".img".
TEST_P(Hi5ParseTest, APageGivesItsPhotosWithFiveCandidatesAndNeverPages)
{
    auto feed = boost::make_shared<Hi5ContentFeed>(kPhotos);
    // Both start out non-empty, so the empty strings expected at the end prove that parsePage
    // clears them and does not merely leave them alone.
    std::wstring previous = L"x", next = L"x";
    std::vector<ContentFeed::ItemPtr> items;
    EXPECT_TRUE(feed->parsePage(pageDocument(GetParam(), siteFixture("sites/hi5/photos.html")), kPhotos, previous,
                                next, items));
    ASSERT_EQ(3u, items.size());
    ExpectedItem first;
    // The id is the bare photo number, which occurs both in the link's photoId and in the image's
    // file name; it is not an address.
    first.id = L"4567";
    first.weblink = kSite + L"/friend/photos/displayPhotoUser.do?ownerId=77&photoId=4567";
    first.mimeType = L"image";
    // The stem keeps ".img" because the size word follows it: the medium candidate is
    // ".../001/4567.img.medium.jpg".
    const std::wstring stem = L"http://photos.hi5.example/photos/001/4567.img";
    // The medium size ends the full-size list and also begins the thumbnails, so the five
    // candidates are four different addresses.
    first.thumbnailUrls = sizes(stem, {L".medium.jpg", L".small.jpg", L".thumb.jpg"});
    first.hiResContentUrls = sizes(stem, {L".jpg", L".medium.jpg"});
    first.contentSource = ContentSourceHi5;
    expectItem(*items[0], first);
    // The full-size name gives the same five; a relative src is resolved.
    EXPECT_EQ(L"4568", items[1]->getString(L"id"));
    // The base is the page's own address, so this photo's candidates lie under the site's host and
    // not under the photo host of the first.
    const std::wstring second = kSite + L"/photos/001/4568.img";
    EXPECT_EQ(sizes(second, {L".medium.jpg", L".small.jpg", L".thumb.jpg"}),
              items[1]->getStringList(L"thumbnailUrls"));
    EXPECT_EQ(sizes(second, {L".jpg", L".medium.jpg"}), items[1]->getStringList(L"hiResContentUrls"));
    // Without ".img" only the size word is rewritten.
    const std::wstring third = L"http://photos.hi5.example/photos/002/4569";
    EXPECT_EQ(sizes(third, {L".medium.jpg", L".small.jpg", L".thumb.jpg"}), items[2]->getStringList(L"thumbnailUrls"));
    EXPECT_EQ(sizes(third, {L".jpg", L".medium.jpg"}), items[2]->getStringList(L"hiResContentUrls"));
    EXPECT_EQ(L"", items[2]->getString(L"title"));
    EXPECT_EQ(L"", previous);
    EXPECT_EQ(L"", next);
}

// Without an instantiation the parameterized test would have no cases to run. The lambda names
// each case after its page kind, so a failure shows which kind broke.
INSTANTIATE_TEST_SUITE_P(Pages, Hi5ParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });

class Hi5HandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        const std::string host = toUtf8(Hi5SiteData::mainHost);
        // Keys are host, path and query without the scheme, the same form requested() reports.
        // Both addresses serve one file, so the loaded items cannot tell the two feeds apart; only
        // the feed's URL and the request list can.
        pages[host + "/friend/photos/displayUserAlbum.do?ownerId=77&albumId=3"] = "sites/hi5/album.html";
        pages[host + "/friend/photos/displayUserAlbum.do?ownerId=77"] = "sites/hi5/album.html";
        serve(Hi5SiteData::mainHost);
    }
};

// One photos page is opened, and different images on it lead to different feeds: a photo to the
// feed of the page itself, a cover or profile picture to an album address that is loaded from
// loopback.
TEST_F(Hi5HandlerTest, PhotosAlbumCoversAndProfilePicturesOpenTheirFeeds)
{
    WebPage& photos = openPage(kPhotos, siteFixture("sites/hi5/photos.html"));
    EXPECT_TRUE(photos.isSupported());
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(photos.createFeedForElement(image(L"4569.thumb.jpg"), feed, start));
    EXPECT_EQ(kPhotos, feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"4569", start->getString(L"id"));
    // A photo without a number: the page's feed, no start item.
    start.reset();
    // start still held photo 4569 from the call before and is emptied first, so the null check
    // does not rely on the call clearing it.
    ASSERT_TRUE(photos.createFeedForElement(image(L"cover.jpg"), feed, start));
    EXPECT_FALSE(start);

    ASSERT_TRUE(photos.createFeedForElement(image(L"31.img.small.jpg"), feed, start));
    EXPECT_EQ(kSite + L"/friend/photos/displayUserAlbum.do?ownerId=77&albumId=3", feed->url());
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(std::vector<std::wstring>{L"3100"}, property(*feed, L"id"));

    // The profile suffix is compared with its case.
    ASSERT_TRUE(photos.canHandleElement(image(L"77.img.small.jpg")));
    // The album address carries the owner's number alone; the cover's address above also had an
    // albumId.
    ASSERT_TRUE(photos.createFeedForElement(image(L"77.img.small.jpg"), feed, start));
    EXPECT_EQ(kSite + L"/friend/photos/displayUserAlbum.do?ownerId=77", feed->url());
    ASSERT_TRUE(loadAll(feed));
    EXPECT_FALSE(photos.canHandleElement(image(L"78.img.small.jpg")));

    const std::string host = toUtf8(Hi5SiteData::mainHost);
    // The exact list shows that each album feed fetched one page, in the order loaded, and that
    // the photos page's own feed requested nothing.
    EXPECT_EQ((std::vector<std::string>{host + "/friend/photos/displayUserAlbum.do?ownerId=77&albumId=3",
                                        host + "/friend/photos/displayUserAlbum.do?ownerId=77"}),
              requested());
}
