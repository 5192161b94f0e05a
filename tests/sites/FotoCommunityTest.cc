// test-labels: sites-dormant threads
// The photo community's adapter, which the registry does not install: pages
// read on both kinds of page, the excluded channels, the arrow links, and the
// handler built directly on a live page, paging from loopback under the
// site's host.
#include "sites/FotoCommunityContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/FotoCommunityPageHandler.h"
#include "sites/FotoCommunitySiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kSite = std::wstring(L"http://") + FotoCommunitySiteData::mainHost;
// Page 2 of an allowed channel, so that the arrow links can lead both back to page 1 and on to
// page 3.
const std::wstring kChannel = kSite + L"/pc/pc/channel/3/page/2";
// The host fragment stops before the top-level domain, which is added here.
const std::wstring kImages = L"http://" + std::wstring(FotoCommunitySiteData::imageHostFragment) + L"com";

// Takes the thumbnail and the full-size path separately, so each test spells out the replacement
// it expects. Both lists have a single entry, so there is no smaller size to fall back on.
ExpectedItem photo(const std::wstring& id, const std::wstring& path, const std::wstring& fullPath,
                   const std::wstring& title, const std::wstring& weblink)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    item.thumbnailUrls = {kImages + path};
    item.hiResContentUrls = {kImages + fullPath};
    item.contentSource = ContentSourceFotoCommunity;
    return item;
}

// The parameter selects a parsed or a live page, so the same expectations have to hold for both.
class FotoCommunityParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(FotoCommunityParseTest, AChannelPageGivesItsPhotosWithTheirFullSizesAndItsArrowLinks)
{
    const ParsedSitePage page =
        parseSitePage<FotoCommunityContentFeed>(GetParam(), siteFixture("sites/fotocommunity/channel.html"), kChannel);
    // The items are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(2u, page.items.size());
    // The id is the number in the file name, and the full size comes from swapping the folder:
    // "/thumbs/123456.jpg" becomes "/photos/123456.jpg".
    expectItem(*page.items[0], photo(L"123456", L"/thumbs/123456.jpg", L"/photos/123456.jpg", L"Sunset",
                                     kSite + L"/pc/pc/display/123456"));
    // ".jpeg" matches on its first three letters; the last "/thumbs/" is the
    // one replaced; no link, no weblink.
    expectItem(*page.items[1], photo(L"777", L"/thumbs/a/thumbs/777.jpeg", L"/thumbs/a/photos/777.jpeg", L"Deep", L""));
    // Only the exact class, and only an arrow image inside it.
    EXPECT_EQ(kSite + L"/pc/pc/channel/3/page/1", page.previous);
    EXPECT_EQ(kSite + L"/pc/pc/channel/3/page/3", page.next);
}

INSTANTIATE_TEST_SUITE_P(Pages, FotoCommunityParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(FotoCommunityContentFeed, TheExcludedChannelsOfEachDomainGiveNothing)
{
    // The exclusion goes by domain and channel together: channel 51 is excluded on .com, .it, .es
    // and .fr but not on .de, where channel 8 is excluded instead.
    const struct {
        const wchar_t* domain;
        const wchar_t* channel;
        bool excluded;
    } cases[] = {
        {L"fotocommunity.com", L"/channel/51", true}, {L"fotocommunity.it", L"/channel/51", true},
        {L"fotocommunity.es", L"/channel/51", true},  {L"fotocommunity.fr", L"/channel/51", true},
        {L"fotocommunity.de", L"/channel/8", true},   {L"fotocommunity.de", L"/channel/51", false},
        {L"fotocommunity.com", L"/channel/8", false}, {L"fotocommunity.fr", L"/channel/3", false},
    };
    // Ties the table above to the site data: its five excluded rows cover the five entries. A new
    // entry makes this fail until the table gets a row for it.
    ASSERT_EQ(5u, std::size(FotoCommunitySiteData::excludedChannels));
    for (const auto& c : cases) {
        const std::wstring url = std::wstring(L"http://www.") + c.domain + L"/pc/pc" + c.channel + L"/page/2";
        SCOPED_TRACE(toUtf8(url));
        // The same stored page is read for each row, so a different number of items can only come
        // from the address.
        const ParsedSitePage page =
            parseSitePage<FotoCommunityContentFeed>(PageKind::Parsed, siteFixture("sites/fotocommunity/channel.html"), url);
        EXPECT_EQ(c.excluded ? 0u : 2u, page.items.size());
        // The paging links are read all the same.
        EXPECT_FALSE(page.next.empty());
    }
}

namespace {

// Calls its own handler object directly, because the registry would not choose one for this site.
class FotoCommunityHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        // The key is host and path together. Only page 3 is entered, as page 2 is handed over as a
        // live document.
        pages[toUtf8(FotoCommunitySiteData::mainHost) + "/pc/pc/channel/3/page/3"] =
            "sites/fotocommunity/channel-page3.html";
        serve(FotoCommunitySiteData::mainHost);
    }

    FotoCommunityPageHandler handler;
};

} // namespace

TEST_F(FotoCommunityHandlerTest, APhotoOpensThePagesFeedAtItAndTheNextPageLoadsFromTheSite)
{
    WebPage& page = openPage(kChannel, siteFixture("sites/fotocommunity/channel.html"));
    // Has to be called by hand, since no registered handler does it when the page opens. The
    // checks below rely on the support it sets.
    handler.pageChanged(page);
    EXPECT_TRUE(page.isSupported());
    EXPECT_FALSE(handler.canHandleElement(page, PageElement(image(L"/555.jpg"), page.url())));
    EXPECT_FALSE(handler.canHandleElement(page, PageElement(image(L"other.example"), page.url())));

    // No id: launchable, no start item.
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    // This image belongs to the site but gives no id, so it can open the feed without naming an
    // item in it.
    ASSERT_TRUE(handler.canHandleElement(page, PageElement(image(L"logo.gif"), page.url())));
    ASSERT_TRUE(handler.createFeedForElement(page, PageElement(image(L"logo.gif"), page.url()), feed, start));
    EXPECT_FALSE(start);

    // The feed and start variables are used again. The start item was null after the logo, so a
    // value here comes from this call.
    ASSERT_TRUE(handler.createFeedForElement(page, PageElement(image(L"777.jpeg"), page.url()), feed, start));
    ASSERT_TRUE(boost::dynamic_pointer_cast<FotoCommunityContentFeed>(feed));
    EXPECT_EQ(kChannel, feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"777", start->getString(L"id"));

    ASSERT_TRUE(loadAll(feed));
    // Two items from the live page, then one from page 3.
    EXPECT_EQ((std::vector<std::wstring>{L"123456", L"777", L"31"}), property(*feed, L"id"));
    // Only page 3 is requested. The items of page 2 were read from the document already open.
    EXPECT_EQ((std::vector<std::string>{toUtf8(FotoCommunitySiteData::mainHost) + "/pc/pc/channel/3/page/3"}),
              requested());

    // A page of an excluded channel: nothing launchable.
    WebPage& excluded = openPage(kSite + L"/pc/pc/channel/51", siteFixture("sites/fotocommunity/channel.html"));
    handler.pageChanged(excluded);
    // The exclusion does not take support from the page. It only keeps its images from being
    // launched, even 123456, which is an item on channel 3.
    EXPECT_TRUE(excluded.isSupported());
    EXPECT_FALSE(handler.canHandleElement(excluded, PageElement(image(L"123456"), excluded.url())));
    EXPECT_FALSE(handler.createFeedForElement(excluded, PageElement(image(L"123456"), excluded.url()), feed, start));
}
