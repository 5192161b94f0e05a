// test-labels: sites-dormant threads
// The photo-gallery site's adapter, which the registry does not install:
// gallery pages read on both kinds of page with the four sizes of each
// photo, photo pages told from galleries by their links, and the handler
// built directly on a live page, paging from loopback.
#include "sites/PBaseContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/PBasePageHandler.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

using namespace tesvara;
using namespace tesvara::test;

namespace {

// The site is found by the word in its addresses, so the fixtures name it.
const std::wstring kHost = L"www.pbase.com";
const std::wstring kSite = L"http://" + kHost;
const std::wstring kGallery = kSite + L"/ana/birds?page=2";
const std::wstring kImages = L"http://i.pbase.com";

ExpectedItem photo(const std::wstring& folders, const std::wstring& file, const std::wstring& title,
                   const std::wstring& weblink)
{
    ExpectedItem item;
    item.id = file;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    item.thumbnailUrls = {kImages + L"/t6/" + folders + L"/4/" + file, kImages + L"/g6/" + folders + L"/3/" + file};
    item.hiResContentUrls = {kImages + L"/g6/" + folders + L"/2/" + file, kImages + L"/g6/" + folders + L"/3/" + file};
    item.contentSource = ContentSourcePBase;
    return item;
}

class PBaseParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(PBaseParseTest, AGalleryPageGivesItsLinkedPhotosInFourSizesAndItsWholeWordLinks)
{
    const ParsedSitePage page =
        parseSitePage<PBaseContentFeed>(GetParam(), siteFixture("sites/pbase/gallery.html"), kGallery);
    ASSERT_EQ(2u, page.items.size());
    expectItem(*page.items[0], photo(L"12/3456", L"789.jpg", L"Heron", kSite + L"/image/789"));
    // An extra leading folder goes with the size folder it is exchanged for.
    expectItem(*page.items[1], photo(L"12/3456", L"790.jpg", L"", kSite + L"/IMAGE/790"));
    // Whole texts in any case; "next page" is not a link.
    EXPECT_EQ(kSite + L"/ana/birds?page=1", page.previous);
    EXPECT_EQ(kSite + L"/ana/birds?page=3", page.next);
}

INSTANTIATE_TEST_SUITE_P(Pages, PBaseParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

namespace {

class PBaseHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        pages[toUtf8(kHost) + "/ana/birds?page=3"] = "sites/pbase/gallery-page3.html";
        pages[toUtf8(kHost) + "/gallery/x"] = "sites/pbase/gallery-x.html";
        serve(kHost);
    }

    PBasePageHandler handler;
};

} // namespace

TEST_F(PBaseHandlerTest, APhotoLinkOpensThePagesFeedAndAnyOtherLinkedImageItsLinksFeed)
{
    WebPage& page = openPage(kGallery, siteFixture("sites/pbase/gallery.html"));
    handler.pageChanged(page);
    EXPECT_TRUE(page.isSupported());

    const struct {
        const wchar_t* image;
        std::wstring feedUrl; // empty: no feed
        const wchar_t* start; // empty: no start item
    } cases[] = {
        {L"/789.jpg", kGallery, L"789.jpg"},
        {L"/790.jpg", kGallery, L"790.jpg"},
        {L"/791.jpg", kGallery, L""},
        {L"/g.jpg", kSite + L"/gallery/x", L""},
        {L"/u.jpg", kSite + L"/user/image/123", L""},
        {L"/nolink.jpg", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.image));
        const PageElement element(image(c.image), page.url());
        // Every image of the site's pages is launchable.
        EXPECT_TRUE(handler.canHandleElement(page, element));
        boost::shared_ptr<ContentFeed> feed;
        boost::shared_ptr<ContentItem> start;
        EXPECT_EQ(!c.feedUrl.empty(), handler.createFeedForElement(page, element, feed, start));
        EXPECT_EQ(c.feedUrl, feed ? feed->url() : L"");
        EXPECT_EQ(std::wstring(c.start), start ? start->getString(L"id") : L"");
    }

    // The page's feed pages on from the page; the gallery's loads its own.
    const boost::shared_ptr<ContentFeed> own = page.findFeed(kGallery);
    const boost::shared_ptr<ContentFeed> gallery = page.findFeed(kSite + L"/gallery/x");
    ASSERT_TRUE(boost::dynamic_pointer_cast<PBaseContentFeed>(own));
    ASSERT_TRUE(boost::dynamic_pointer_cast<PBaseContentFeed>(gallery));
    ASSERT_TRUE(loadAll(own));
    EXPECT_EQ((std::vector<std::wstring>{L"789.jpg", L"790.jpg", L"800.jpg"}), property(*own, L"id"));
    ASSERT_TRUE(loadAll(gallery));
    EXPECT_EQ((std::vector<std::wstring>{L"900.jpg"}), property(*gallery, L"id"));
    EXPECT_EQ((std::vector<std::string>{toUtf8(kHost) + "/ana/birds?page=3", toUtf8(kHost) + "/gallery/x"}),
              requested());

    WebPage& other = openPage(L"http://www.example.com/ana/birds", siteFixture("sites/pbase/gallery.html"));
    EXPECT_FALSE(handler.canHandleElement(other, PageElement(image(L"/789.jpg"), other.url())));
}
