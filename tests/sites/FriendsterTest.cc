// test-labels: sites-search-social threads
// The first social site's adapter: photo pages read item by item on both
// kinds of page with the photo's six candidates in order, the paging links
// it accepts, the feeds a photo and a profile picture open, and a member's
// photo pages paged on loopback under the site's host (on the parse thread).
#include "sites/FriendsterContentFeed.h"

#include "feeds/ContentItem.h"
#include "sites/FriendsterPageHandler.h"
#include "sites/FriendsterSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kSite = std::wstring(L"http://") + FriendsterSiteData::mainHost;
const std::wstring kPhotos = kSite + L"/photos/123/2";
const std::wstring kStore = L"http://photos.friendster.example/photos";

std::vector<ContentFeed::ItemPtr> parse(const std::string& html, const std::wstring& pageUrl, std::wstring& previous,
                                        std::wstring& next, PageKind kind = PageKind::Parsed)
{
    auto feed = boost::make_shared<FriendsterContentFeed>(pageUrl);
    std::vector<ContentFeed::ItemPtr> items;
    EXPECT_TRUE(feed->parsePage(pageDocument(kind, html), pageUrl, previous, next, items));
    return items;
}

class FriendsterParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(FriendsterParseTest, PhotoPageGivesEachPhotoWithItsSixCandidatesAndTheAcceptedPagingLinks)
{
    std::wstring previous, next;
    const auto items = parse(siteFixture("sites/friendster/photos.html"), kPhotos, previous, next, GetParam());
    ASSERT_EQ(2u, items.size());
    ExpectedItem first;
    first.id = kStore + L"/12/34/12345";
    first.title = L"At the beach";
    first.weblink = kPhotos + L"/12345";
    first.mimeType = L"image";
    first.thumbnailUrls = {first.id + L"m.jpg", first.id + L"s.jpg", first.id + L"t.jpg"};
    first.hiResContentUrls = {first.id + L".jpg", first.id + L"l.jpg", first.id + L"m.jpg"};
    first.contentSource = ContentSourceFriendster;
    expectItem(*items[0], first);
    // A name without a size letter; no title on the link.
    EXPECT_EQ(kStore + L"/67/8/678", items[1]->getString(L"id"));
    EXPECT_EQ(L"", items[1]->getString(L"title"));
    // A gif, an image outside the photo folders, one without a link and a
    // profile picture gave nothing.

    // "Next >" matches ignoring case; the word "next" alone does not.
    EXPECT_EQ(kSite + L"/photos/123/1", previous);
    EXPECT_EQ(kSite + L"/photos/123/3", next);
}

INSTANTIATE_TEST_SUITE_P(Pages, FriendsterParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         [](const auto& testInfo) { return std::string(pageKindName(testInfo.param)); });

TEST(FriendsterContentFeed, APagingLinkMustPointTheRightWay)
{
    const std::wstring photos = kSite + L"/photos/123";
    const struct {
        std::wstring current;
        std::wstring candidate;
        bool forward;
        bool taken;
    } cases[] = {
        {photos + L"/2", photos + L"/3", true, true},
        {photos + L"/2", photos + L"/1", true, false},
        {photos + L"/2", photos + L"/1", false, true},
        {photos + L"/2", photos + L"/2", true, false},
        // Without a page number the photo page is page 0.
        {photos, photos + L"/1", false, false},
        {photos, photos + L"/1", true, true},
        // Script pages: "page=" anywhere in the query, else 0.
        {kSite + L"/viewphotos.php?uid=5&page=4", kSite + L"/viewphotos.php?page=5&uid=5", true, true},
        {kSite + L"/viewphotos.php?uid=5&page=4", kSite + L"/viewphotos.php?uid=5", false, true},
        {kSite + L"/viewphotos.php?uid=5", kSite + L"/viewphotos.php?uid=5&page=1", false, false},
        // A candidate of neither form is taken as it stands.
        {photos + L"/9", kSite + L"/elsewhere.html", false, true},
        {kSite + L"/elsewhere.html", photos + L"/0", false, true},
        // Numbers past 32 bits refuse the link.
        {photos + L"/2", photos + L"/2147483647", true, true},
        {photos + L"/2", photos + L"/2147483648", true, false},
        {photos + L"/99999999999999999999", photos + L"/1", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.taken ? c.candidate : L"",
                  FriendsterContentFeed::choosePagingLink(c.current, c.candidate, c.forward))
            << toUtf8(c.current) << " -> " << toUtf8(c.candidate) << (c.forward ? " forward" : " backward");
    }
}

TEST(FriendsterContentFeed, TheLastMatchingAnchorDecidesEvenWhenRefused)
{
    std::wstring previous, next;
    parse("<html><body><a href=\"/photos/123/3\">next &gt;</a><a href=\"/photos/123/1\">NEXT &gt;</a>"
          "<a href=\"javascript:go(1)\">&lt; prev</a></body></html>",
          kPhotos, previous, next);
    EXPECT_EQ(L"", next);
    EXPECT_EQ(L"", previous);
}

class FriendsterHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        const std::string host = toUtf8(FriendsterSiteData::mainHost);
        pages[host + "/photos/123/3"] = "sites/friendster/photos-page3.html";
        pages[host + "/photos/77/0"] = "sites/friendster/member.html";
        pages[host + "/photos/77/1"] = "sites/friendster/member-page1.html";
        serve(FriendsterSiteData::mainHost);
    }
};

TEST_F(FriendsterHandlerTest, APhotoOpensItsPageFeedWhichPagesOn)
{
    WebPage& photos = openPage(kPhotos, siteFixture("sites/friendster/photos.html"));
    EXPECT_TRUE(photos.isSupported());
    EXPECT_FALSE(photos.canHandleElement(image(L"/pics/10m.jpg")));
    ASSERT_TRUE(photos.canHandleElement(image(L"678.jpg")));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(photos.createFeedForElement(image(L"678.jpg"), feed, start));
    EXPECT_EQ(kPhotos, feed->url());
    EXPECT_EQ(feed, photos.feedForPage());
    ASSERT_TRUE(start);
    EXPECT_EQ(kStore + L"/67/8/678", start->getString(L"id"));
    // A photo whose item the feed lacks opens the feed without one.
    start.reset();
    ASSERT_TRUE(photos.createFeedForElement(image(L"9.gif"), feed, start));
    EXPECT_FALSE(start);

    // The next page is taken; its "next >" back to page 2 is refused.
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(3u, feed->items().size());
    EXPECT_EQ((std::vector<std::string>{toUtf8(FriendsterSiteData::mainHost) + "/photos/123/3"}), requested());
}

TEST_F(FriendsterHandlerTest, AProfilePictureOpensTheMembersPhotoPagesFromTheFirst)
{
    WebPage& photos = openPage(kPhotos, siteFixture("sites/friendster/photos.html"));
    ASSERT_TRUE(photos.canHandleElement(image(L"77t.jpg")));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(photos.createFeedForElement(image(L"77t.jpg"), feed, start));
    EXPECT_EQ(kSite + L"/photos/77/0", feed->url());
    EXPECT_FALSE(start);
    EXPECT_TRUE(feed->items().empty());
    // Both pages are read on the parse thread.
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{kStore + L"/7/770", kStore + L"/7/771"}), property(*feed, L"id"));
    const std::string host = toUtf8(FriendsterSiteData::mainHost);
    EXPECT_EQ((std::vector<std::string>{host + "/photos/77/0", host + "/photos/77/1"}), requested());

    // A profile link without a member number opens nothing.
    WebPage& other = openPage(kPhotos, "<html><body><a href=\"http://" + toUtf8(FriendsterSiteData::profileHost) +
                                           "/ana\"><img src=\"http://p.example/photos/1/1m.jpg\"></a></body></html>");
    EXPECT_TRUE(other.canHandleElement(image(L"1m.jpg")));
    feed.reset();
    EXPECT_FALSE(other.createFeedForElement(image(L"1m.jpg"), feed, start));
}
