// test-labels: sites-photo-social threads
// The art community's adapter: thumbnail pages read on both kinds of page
// (both id forms, the exact paging texts), the feeds thumbnails and linked
// images open on gallery and other pages, a foreign link naming the site
// refused, and a gallery's full view paged on loopback under the site's
// hosts.
#include "sites/DeviantArtContentFeed.h"

#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "sites/DeviantArtPageHandler.h"
#include "sites/DeviantArtSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kDomain = DeviantArtSiteData::domain;
const std::wstring kMember = L"http://ana." + kDomain;
const std::wstring kGallery = kMember + L"/gallery/";

ExpectedItem artwork(const std::wstring& id, const std::wstring& thumbnail, const std::wstring& title,
                     const std::wstring& weblink)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    item.thumbnailUrls = {thumbnail};
    item.hiResContentUrls = {DeviantArtSiteData::fullSizeServerPrefix + id};
    item.contentSource = ContentSourceDeviantArt;
    return item;
}

class DeviantArtParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(DeviantArtParseTest, AThumbnailPageGivesItsArtworksAndTheExactPagingLinks)
{
    const ParsedSitePage page =
        parseSitePage<DeviantArtContentFeed>(GetParam(), siteFixture("sites/deviantart/gallery.html"), kGallery);
    const auto& items = page.items;
    ASSERT_EQ(3u, items.size());
    expectItem(*items[0], artwork(L"fs20/f/2008/001/lake.jpg", L"http://tn3-1." + kDomain + L"/fs20/150/f/2008/001/lake.jpg",
                                  L"Lake by ana", kMember + L"/art/Lake-1"));
    // The "images" folder, with the domain after its number and without.
    expectItem(*items[1], artwork(L"images3/i/2005/hill.png",
                                  L"http://tn1-2." + kDomain + L"/150/images3." + kDomain + L"/i/2005/hill.png", L"",
                                  kMember + L"/art/Hill-2"));
    expectItem(*items[2],
               artwork(L"images5/i/2006/sea.gif", L"http://tn2-1." + kDomain + L"/300W/images5/i/2006/sea.gif", L"", L""));
    // Exact texts, no comment links, resolved against the host only.
    EXPECT_EQ(kMember + L"/gallery/?offset=24", page.next);
    EXPECT_EQ(kMember + L"?offset=0", page.previous);
}

INSTANTIATE_TEST_SUITE_P(Pages, DeviantArtParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(DeviantArtContentFeed, TheHistoryRebuildsItFromItsUrl)
{
    const boost::shared_ptr<ContentFeed> feed =
        ContentFeedState(ContentSourceDeviantArt, kGallery, L"", L"", -1).createFeed();
    ASSERT_TRUE(boost::dynamic_pointer_cast<DeviantArtContentFeed>(feed));
    EXPECT_EQ(kGallery, feed->url());
}

class DeviantArtHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        const std::string host = "ana." + toUtf8(kDomain);
        pages[host + "/gallery/v1/"] = "sites/deviantart/v1.html";
        pages[host + "/gallery/v1/?offset=24"] = "sites/deviantart/v1-page2.html";
        serve(L"ana." + kDomain);
    }
};

TEST_F(DeviantArtHandlerTest, OnAGalleryPageAThumbnailOpensTheGallerysFullView)
{
    WebPage& page = openPage(kMember + L"/gallery", siteFixture("sites/deviantart/gallery.html"));
    EXPECT_TRUE(page.isSupported());
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(page.createFeedForElement(image(L"lake.jpg"), feed, start));
    EXPECT_EQ(kMember + L"/gallery/v1/", feed->url());
    EXPECT_FALSE(start);
    EXPECT_TRUE(feed->items().empty());
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"fs20/f/2008/001/lake.jpg", L"fs21/f/2009/dune.jpg"}), property(*feed, L"id"));
    const std::string host = "ana." + toUtf8(kDomain);
    EXPECT_EQ((std::vector<std::string>{host + "/gallery/v1/", host + "/gallery/v1/?offset=24"}), requested());
}

TEST_F(DeviantArtHandlerTest, ElsewhereThumbnailsOpenThePageAndLinkedImagesTheirHostsGallery)
{
    WebPage& page = openPage(kMember + L"/art/Lake-1", siteFixture("sites/deviantart/gallery.html"));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(page.createFeedForElement(image(L"hill.png"), feed, start));
    EXPECT_EQ(page.url(), feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"images3/i/2005/hill.png", start->getString(L"id"));
    EXPECT_EQ(3u, feed->items().size());

    // The full-size server's image: launchable, no id, no start item.
    start.reset();
    ASSERT_TRUE(page.canHandleElement(image(L"tree.jpg")));
    ASSERT_TRUE(page.createFeedForElement(image(L"tree.jpg"), feed, start));
    EXPECT_EQ(page.url(), feed->url());
    EXPECT_FALSE(start);

    // An image linking to another member: that member's gallery, unfilled.
    ASSERT_TRUE(page.createFeedForElement(image(L"avatar.gif"), feed, start));
    EXPECT_EQ(L"http://bob." + kDomain + L"/gallery/v1/", feed->url());
    EXPECT_TRUE(feed->items().empty());

    // A foreign link that names the site in its query is no link to it.
    EXPECT_FALSE(page.canHandleElement(image(L"ad.gif")));
    feed.reset();
    EXPECT_FALSE(page.createFeedForElement(image(L"ad.gif"), feed, start));
    EXPECT_FALSE(feed);
    EXPECT_TRUE(requested().empty());
}
