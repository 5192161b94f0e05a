// test-labels: sites-search-social threads
// The second social site's adapter: image-server URLs split into their parts,
// a page's photos read on both kinds of page with five candidates in order,
// never paging, and the feeds a photo, an album cover and a profile picture
// open, served on loopback under the site's host.
#include "sites/BeboContentFeed.h"

#include "feeds/ContentItem.h"
#include "sites/BeboPageHandler.h"
#include "sites/BeboSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kSite = std::wstring(L"http://") + BeboSiteData::mainHost;
const std::wstring kAlbum = kSite + L"/PhotoAlbumView.jsp?MemberID=5&PhotoAlbumID=9";
const std::wstring kImages = std::wstring(L"http://") + BeboSiteData::imageServerHost;

class BeboParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST(BeboPageHandler, ImageServerUrlsSplitIntoRootSizeAndRest)
{
    const struct {
        std::wstring url;
        bool splits;
        std::wstring root, size, rest;
    } cases[] = {
        {kImages + L"/045/medium/2007/08/12345m.jpg", true, kImages + L"/045", L"medium", L"2007/08/12345"},
        // Letters that end the number go with the size letters.
        {kImages + L"/045/small/2007/08/12abm.jpg", true, kImages + L"/045", L"small", L"2007/08/12"},
        {L"http://i12.bebo.com/a/b/mediuml/x/1ml.jpg?v=2", true, L"http://i12.bebo.com/a/b", L"mediuml", L"x/1"},
        // Found anywhere in the text.
        {L"http://proxy.example/get?u=" + kImages + L"/1/large/9l.jpg", true, kImages + L"/1", L"large", L"9"},
        {L"http://other.example/045/medium/2007/08/12345m.jpg", false, L"", L"", L""},
        {kImages + L"/medium/2007/12345m.jpg", false, L"", L"", L""},
        {kImages + L"/045/huge/2007/12345m.jpg", false, L"", L"", L""},
        {kImages + L"/045/medium/2007/12345.gif", false, L"", L"", L""},
        {L"https://i3.bebo.com/045/medium/2007/12345m.jpg", false, L"", L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring root = L"-", size = L"-", rest = L"-";
        EXPECT_EQ(c.splits, splitBeboImageUrl(c.url, root, size, rest)) << toUtf8(c.url);
        if (c.splits) {
            EXPECT_EQ(c.root, root);
            EXPECT_EQ(c.size, size);
            EXPECT_EQ(c.rest, rest);
        } else {
            EXPECT_EQ(L"---", root + size + rest);
        }
    }
}

TEST_P(BeboParseTest, APageGivesItsPhotosWithFiveCandidatesAndNeverPages)
{
    auto feed = boost::make_shared<BeboContentFeed>(kAlbum);
    std::wstring previous = L"x", next = L"x";
    std::vector<ContentFeed::ItemPtr> items;
    EXPECT_TRUE(feed->parsePage(pageDocument(GetParam(), siteFixture("sites/bebo/photos.html")), kAlbum, previous,
                                next, items));
    ASSERT_EQ(2u, items.size());
    ExpectedItem first;
    first.id = L"2007/08/12345";
    first.weblink = kSite + L"/PhotoView.jsp?PhotoAlbumID=9&PhotoID=1";
    first.mimeType = L"image";
    const std::wstring root = kImages + L"/045";
    first.thumbnailUrls = {root + L"/medium/2007/08/12345m.jpg", root + L"/small/2007/08/12345s.jpg"};
    first.hiResContentUrls = {root + L"/large/2007/08/12345l.jpg", root + L"/mediuml/2007/08/12345ml.jpg",
                              root + L"/medium/2007/08/12345m.jpg"};
    first.contentSource = ContentSourceBebo;
    expectItem(*items[0], first);
    EXPECT_EQ(L"2007/08/12", items[1]->getString(L"id"));
    EXPECT_EQ(root + L"/large/2007/08/12l.jpg", items[1]->getStringList(L"hiResContentUrls").front());
    // Other hosts, a gif, a div, album covers and profiles gave nothing; the
    // page's "Next" is not followed.
    EXPECT_EQ(L"", previous);
    EXPECT_EQ(L"", next);
}

INSTANTIATE_TEST_SUITE_P(Pages, BeboParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });

class BeboHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        const std::string host = toUtf8(BeboSiteData::mainHost);
        pages[host + "/PhotoAlbumView.jsp?PhotoAlbumID=10"] = "sites/bebo/album.html";
        pages[host + "/PhotoAlbums.jsp?ProfilePhoto=Y&MemberID=5"] = "sites/bebo/album.html";
        serve(BeboSiteData::mainHost);
    }
};

TEST_F(BeboHandlerTest, PhotosAlbumCoversAndProfilePicturesOpenTheirFeeds)
{
    WebPage& album = openPage(kAlbum, siteFixture("sites/bebo/photos.html"));
    EXPECT_TRUE(album.isSupported());
    EXPECT_FALSE(album.canHandleElement(image(L"other.example")));

    // A photo: the page's feed, at its item.
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(album.createFeedForElement(image(L"12abm.jpg"), feed, start));
    EXPECT_EQ(kAlbum, feed->url());
    EXPECT_EQ(feed, album.feedForPage());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"2007/08/12", start->getString(L"id"));
    // Any tag with a qualifying src counts.
    const auto divs = documents.back()->getElementsByTagName(L"div");
    const auto photoDiv = std::find_if(divs.begin(), divs.end(), [](const boost::shared_ptr<DomNode>& div) {
        return contains(div->getAttribute(L"src"), L"777m.jpg");
    });
    ASSERT_NE(divs.end(), photoDiv);
    EXPECT_TRUE(album.canHandleElement(*photoDiv));

    // An album cover: the album's page, loaded once items are wanted, one
    // page only.
    start.reset();
    ASSERT_TRUE(album.createFeedForElement(image(L"99l.jpg"), feed, start));
    EXPECT_EQ(kSite + L"/PhotoAlbumView.jsp?PhotoAlbumID=10", feed->url());
    EXPECT_FALSE(start);
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(std::vector<std::wstring>{L"cover/1100"}, property(*feed, L"id"));

    // A profile picture: the member's profile albums on the link's host.
    ASSERT_TRUE(album.createFeedForElement(image(L"5s.jpg"), feed, start));
    EXPECT_EQ(kSite + L"/PhotoAlbums.jsp?ProfilePhoto=Y&MemberID=5", feed->url());
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(1u, feed->items().size());
    // Without a member id the profile opens nothing.
    EXPECT_TRUE(album.canHandleElement(image(L"6s.jpg")));
    feed.reset();
    EXPECT_FALSE(album.createFeedForElement(image(L"6s.jpg"), feed, start));

    const std::string host = toUtf8(BeboSiteData::mainHost);
    EXPECT_EQ((std::vector<std::string>{host + "/PhotoAlbumView.jsp?PhotoAlbumID=10",
                                        host + "/PhotoAlbums.jsp?ProfilePhoto=Y&MemberID=5"}),
              requested());
}
