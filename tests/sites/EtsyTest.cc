// test-labels: sites-dormant threads
// The shop site's adapter, which the registry does not install: shop pages
// read on both kinds of page with the full size of each picture, the arrow
// links, and the handler built directly on a live page, paging from
// loopback under the site's host.
#include "sites/EtsyContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/EtsyPageHandler.h"
#include "sites/EtsySiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kSite = std::wstring(L"http://") + EtsySiteData::mainHost;
const std::wstring kShop = kSite + L"/shop/ana?page=2";
const std::wstring kImages = L"http://ny-image0" + std::wstring(EtsySiteData::imageHostFragment) + L"com";

ExpectedItem picture(const std::wstring& id, const std::wstring& path, const std::wstring& fullPath,
                     const std::wstring& title, const std::wstring& weblink)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    item.thumbnailUrls = {kImages + path};
    item.hiResContentUrls = {kImages + fullPath};
    item.contentSource = ContentSourceEtsy;
    return item;
}

class EtsyParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(EtsyParseTest, AShopPageGivesItsPicturesWithTheirFullSizesAndItsArrowLinks)
{
    const ParsedSitePage page = parseSitePage<EtsyContentFeed>(GetParam(), siteFixture("sites/etsy/shop.html"), kShop);
    ASSERT_EQ(2u, page.items.size());
    expectItem(*page.items[0], picture(L"987654", L"/il_155x125.987654.jpg", L"/il_430xN.987654.jpg", L"Mug",
                                       kSite + L"/listing/987654/mug"));
    // Whatever follows ".jpg"; the last size is the one rewritten; no link,
    // no weblink.
    expectItem(*page.items[1], picture(L"111", L"/155x125/il_155x125.111.jpg?v=2", L"/155x125/il_430xN.111.jpg?v=2",
                                       L"Loose", L""));
    // ".JPG" and the other server gave nothing.
    EXPECT_EQ(kSite + L"/shop/ana?page=1", page.previous);
    EXPECT_EQ(kSite + L"/shop/ana?page=3", page.next);
}

INSTANTIATE_TEST_SUITE_P(Pages, EtsyParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live), pageKindTestName);

TEST(EtsyContentFeed, ArrowsLinkThroughTheirParents)
{
    const struct {
        const char* html;
        std::wstring previous;
        std::wstring next;
    } cases[] = {
        // No href on the parent: the page's scheme and host.
        {"<span><img src=\"/i/page_arrow_right_on.gif\"></span>", L"stale", kSite},
        {"<a href=\"/p1\"><img src=\"/i/page_arrow_left_on.gif\"></a>", kSite + L"/p1", L"stale"},
        // Another file name: no link, so that bound becomes known.
        {"<a href=\"/p3\"><img src=\"/i/page_arrow_right_off.gif\"></a>", L"stale", L"stale"},
        {"<a href=\"javascript:go(3)\"><img src=\"/i/page_arrow_right_on.gif\"></a>", L"stale", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const ParsedSitePage page = parseSitePage<EtsyContentFeed>(PageKind::Parsed, c.html, kShop, L"stale");
        EXPECT_EQ(c.previous, page.previous);
        EXPECT_EQ(c.next, page.next);
    }
}

namespace {

class EtsyHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        pages[toUtf8(EtsySiteData::mainHost) + "/shop/ana?page=3"] = "sites/etsy/shop-page3.html";
        serve(EtsySiteData::mainHost);
    }

    EtsyPageHandler handler;
};

} // namespace

TEST_F(EtsyHandlerTest, APictureOpensThePagesFeedAtItAndTheNextPageLoadsFromTheSite)
{
    WebPage& page = openPage(kShop, siteFixture("sites/etsy/shop.html"));
    handler.pageChanged(page);
    EXPECT_TRUE(page.isSupported());
    EXPECT_FALSE(handler.canHandleElement(page, PageElement(image(L"other.example"), page.url())));
    EXPECT_FALSE(handler.canHandleElement(page, PageElement(image(L"page_arrow_left_on"), page.url())));

    // ".JPG": launchable, no start item.
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(handler.canHandleElement(page, PageElement(image(L".555.JPG"), page.url())));
    ASSERT_TRUE(handler.createFeedForElement(page, PageElement(image(L".555.JPG"), page.url()), feed, start));
    EXPECT_FALSE(start);

    ASSERT_TRUE(handler.createFeedForElement(page, PageElement(image(L".987654."), page.url()), feed, start));
    ASSERT_TRUE(boost::dynamic_pointer_cast<EtsyContentFeed>(feed));
    EXPECT_EQ(kShop, feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"987654", start->getString(L"id"));

    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"987654", L"111", L"333"}), property(*feed, L"id"));
    EXPECT_EQ((std::vector<std::string>{toUtf8(EtsySiteData::mainHost) + "/shop/ana?page=3"}), requested());

    WebPage& other = openPage(L"http://www.example.com/shop/ana", siteFixture("sites/etsy/shop.html"));
    handler.pageChanged(other);
    EXPECT_FALSE(other.isSupported());
    EXPECT_FALSE(handler.createFeedForElement(other, PageElement(image(L".987654."), other.url()), feed, start));
}
