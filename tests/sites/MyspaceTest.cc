// test-labels: sites-photo-social threads
// The other social network's adapter: its links read by their view, its
// picture pages read on both kinds of page with both forms of size letter,
// and the feeds a picture, an album and a member open, a member's pictures
// served on loopback under the site's picture host.
#include "sites/MyspaceContentFeed.h"

#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "sites/MyspacePageHandler.h"
#include "sites/MyspaceSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kPictures = std::wstring(L"http://") + MyspaceSiteData::pictureBrowsingHost +
                               L"/index.cfm?fuseaction=user.viewPicture&friendID=7&albumID=3";
const std::wstring kImages = L"http://a1.ac-images.myspacecdn.com/images01";

ExpectedItem picture(const std::wstring& id, const std::wstring& title, const std::wstring& imageId,
                     const std::vector<std::wstring>& names)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = std::wstring(L"http://") + MyspaceSiteData::pictureBrowsingHost +
                   L"/index.cfm?fuseaction=user.viewImage&friendID=7" + imageId;
    item.mimeType = L"image";
    item.thumbnailUrls = {names[0], names[1]};
    item.hiResContentUrls = {names[2], names[1]};
    item.contentSource = ContentSourceMyspace;
    return item;
}

class MyspaceParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST(MyspacePageHandler, LinksAreReadByTheirViewMemberAlbumAndPicture)
{
    std::wstring fuseaction = L"-", friendid = L"-", albumid = L"-", imageid = L"-";
    ASSERT_TRUE(parseMyspaceLink(L"http://h/index.cfm?FuseAction=user.viewImage&friendID=1&imageID=2", fuseaction,
                                 friendid, albumid, imageid));
    EXPECT_EQ(L"user.viewImage", fuseaction);
    EXPECT_EQ(L"1", friendid);
    EXPECT_EQ(L"", albumid);
    EXPECT_EQ(L"2", imageid);
    for (const wchar_t* url : {L"http://h/index.cfm?fuseaction=user.viewImage", L"http://h/index.cfm?friendID=1",
                               L"http://h/index.cfm?fuseaction=a&friendID=1&x", L"http://h/index.cfm"}) {
        std::wstring untouched = L"-";
        EXPECT_FALSE(parseMyspaceLink(url, untouched, untouched, untouched, untouched)) << toUtf8(url);
        EXPECT_EQ(L"-", untouched);
    }
}

TEST_P(MyspaceParseTest, APicturePageGivesItsPicturesInThreeSizesAndNeverPages)
{
    const ParsedSitePage page = parseSitePage<MyspaceContentFeed>(
        GetParam(), siteFixture("sites/myspace/pictures.html"), kPictures, L"http://stale/");
    const auto& items = page.items;
    ASSERT_EQ(2u, items.size());
    // The letter in front; the title is the link's "id".
    expectItem(*items[0], picture(L"m_abc123.jpg", L"Beach day", L"&albumID=3&imageID=21",
                                  {kImages + L"/1/s_abc123.jpg", kImages + L"/1/m_abc123.jpg",
                                   kImages + L"/1/l_abc123.jpg"}));
    // The letter behind; a link without "id" gives no title, whatever its text.
    expectItem(*items[1], picture(L"def456_s.jpg", L"", L"&imageID=22",
                                  {kImages + L"/2/def456_s.jpg", kImages + L"/2/def456_m.jpg",
                                   kImages + L"/2/def456_l.jpg"}));
    EXPECT_EQ(L"", page.previous);
    EXPECT_EQ(L"", page.next);
}

INSTANTIATE_TEST_SUITE_P(Pages, MyspaceParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(MyspaceContentFeed, TheHistoryRebuildsItFromItsUrl)
{
    const boost::shared_ptr<ContentFeed> feed =
        ContentFeedState(ContentSourceMyspace, kPictures, L"", L"", -1).createFeed();
    ASSERT_TRUE(boost::dynamic_pointer_cast<MyspaceContentFeed>(feed));
    EXPECT_EQ(kPictures, feed->url());
}

class MyspaceHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        pages[toUtf8(MyspaceSiteData::pictureBrowsingHost) + "/index.cfm?fuseaction=user.viewPicture&friendID=9"] =
            "sites/myspace/pictures.html";
        serve(MyspaceSiteData::pictureBrowsingHost);
    }
};

TEST_F(MyspaceHandlerTest, TheViewOfAPicturesLinkDecidesWhatItOpens)
{
    WebPage& page = openPage(kPictures, siteFixture("sites/myspace/pictures.html"));
    EXPECT_TRUE(page.isSupported());
    const struct {
        const wchar_t* image;
        bool launchable;
    } cases[] = {
        {L"m_abc123", true}, {L"def456_s", true},
        // No picture named; an album; "user.viewAlbum" is neither an album
        // nor a member's albums; "viewAlbum" is an album; a member; a query
        // part without "=".
        {L"s_nope1", false}, {L"s_album4", true}, {L"s_album5", false}, {L"s_album6", true},
        {L"s_member9", true}, {L"s_odd7", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.launchable, page.canHandleElement(image(c.image))) << toUtf8(c.image);

    // A picture: the page's feed at it.
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(page.createFeedForElement(image(L"def456_s"), feed, start));
    EXPECT_EQ(kPictures, feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"def456_s.jpg", start->getString(L"id"));

    // An album: its link, unfilled.
    start.reset();
    ASSERT_TRUE(page.createFeedForElement(image(L"s_album6"), feed, start));
    EXPECT_EQ(std::wstring(L"http://") + MyspaceSiteData::pictureBrowsingHost +
                  L"/index.cfm?fuseaction=viewAlbum&friendID=7&albumID=6",
              feed->url());
    EXPECT_FALSE(start);
    EXPECT_TRUE(feed->items().empty());

    // A member: the member's pictures on the picture host, one page only.
    ASSERT_TRUE(page.createFeedForElement(image(L"s_member9"), feed, start));
    EXPECT_EQ(std::wstring(L"http://") + MyspaceSiteData::pictureBrowsingHost +
                  L"/index.cfm?fuseaction=user.viewPicture&friendID=9",
              feed->url());
    EXPECT_FALSE(start);
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(2u, feed->items().size());
    EXPECT_EQ((std::vector<std::string>{toUtf8(MyspaceSiteData::pictureBrowsingHost) +
                                        "/index.cfm?fuseaction=user.viewPicture&friendID=9"}),
              requested());

    EXPECT_FALSE(page.createFeedForElement(image(L"s_odd7"), feed, start));
}

TEST_F(MyspaceHandlerTest, BothSiteLabelsAreTheSites)
{
    const std::string html = siteFixture("sites/myspace/pictures.html");
    EXPECT_TRUE(openPage(L"http://x.ac-images.myspacecdn.com/page", html).isSupported());
    WebPage& other = openPage(L"http://www.example.com/index.cfm", html);
    EXPECT_FALSE(other.isSupported());
    EXPECT_FALSE(other.canHandleElement(image(L"m_abc123")));
}
