// test-labels: sites-photo-social threads
// The photo-sharing site's adapter: which elements of its slideshow, photo,
// album and selection pages are launchable, the well and the photos read on
// both kinds of page, the feeds the three page kinds open (an album reached
// through the breadcrumbs served on loopback), and pages never announced.
#include "sites/KodakContentFeed.h"

#include "feeds/ContentFeedState.h"
#include "feeds/ContentItem.h"
#include "sites/KodakPageHandler.h"
#include "sites/KodakSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

#include <boost/make_shared.hpp>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kSite = std::wstring(L"http://") + KodakSiteData::mainHost;
const std::wstring kSlideshow = kSite + L"/Slideshow.jsp?mode=fromshare&collid=1";
const std::wstring kAlbum = kSite + L"/BrowsePhotos.jsp?collid=1&page=1";
const std::wstring kImages = L"http://" + fromUtf8(kodakImageServer());

ExpectedItem photo(const std::wstring& stem, const std::wstring& title, const std::wstring& weblink)
{
    ExpectedItem item;
    item.id = stem;
    item.title = title;
    item.weblink = weblink;
    item.mimeType = L"image";
    item.thumbnailUrls = {stem + L"_SM.jpg"};
    item.hiResContentUrls = {stem + L"_BG.jpg", stem + L"_ALB.jpg"};
    item.contentSource = ContentSourceKodak;
    return item;
}

class KodakParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(KodakParseTest, ASlideshowGivesItsWellAndOtherPagesTheirPhotos)
{
    const ParsedSitePage slideshow =
        parseSitePage<KodakContentFeed>(GetParam(), siteFixture("sites/kodak/slideshow.html"), kSlideshow);
    const auto& items = slideshow.items;
    ASSERT_EQ(3u, items.size());
    const std::wstring well = kImages + L"/servlet/Images/photos/p10";
    // "/p101_SM.jpg?x=1": the stem ends in "/p101"; a script link gives the
    // large size as the link.
    expectItem(*items[0], photo(well + L"1", L"Lake", well + L"1_BG.jpg"));
    expectItem(*items[1], photo(well + L"2", L"", kSite + L"/PhotoView.jsp?photoid=102"));
    expectItem(*items[2], photo(well + L"3", L"", L""));

    // Any other page: every photo of the image servers, whatever its id.
    const ParsedSitePage album = parseSitePage<KodakContentFeed>(GetParam(), siteFixture("sites/kodak/album.html"), kAlbum);
    ASSERT_EQ(2u, album.items.size());
    expectItem(*album.items[0], photo(kImages + L"/photos/p102", L"Hill", kSite + L"/PhotoView.jsp?photoid=102"));
    EXPECT_EQ(kImages + L"/photos/p105", album.items[1]->getString(L"id"));
    EXPECT_EQ(L"", album.previous);
    EXPECT_EQ(L"", album.next);
}

INSTANTIATE_TEST_SUITE_P(Pages, KodakParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(KodakContentFeed, TheHistoryNeverRebuildsIt)
{
    EXPECT_FALSE(ContentFeedState(ContentSourceKodak, kAlbum, L"", L"", -1).createFeed());
}

class KodakHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        pages[toUtf8(KodakSiteData::mainHost) + "/BrowsePhotos.jsp?collid=1&page=1"] = "sites/kodak/album.html";
        serve(KodakSiteData::mainHost);
    }

    bool launchable(const std::wstring& pageUrl, const std::string& body)
    {
        WebPage& page = openPage(pageUrl, "<html><body>" + body + "</body></html>");
        const auto images = documents.back()->getElementsByTagName(L"img");
        return !images.empty() && page.canHandleElement(images.front());
    }
};

TEST_F(KodakHandlerTest, WhatIsLaunchableOnTheSitesPages)
{
    const std::string slide = "<img src=\"" + toUtf8(kImages) + "/servlet/Images/big/1.jpg\" ";
    const struct {
        std::wstring page;
        std::string body;
        bool launchable;
    } cases[] = {
        {kSlideshow, slide + "width=\"71\">", false},
        {kSlideshow, slide + "width=\"72\">", true},
        {kSlideshow, slide + "height=\"55\">", false},
        {kSlideshow, slide + "height=\"56\">", true},
        {kSlideshow, slide + "width=\"100px\" height=\"60\">", true},
        {kSlideshow, slide + ">", true},
        // A slide image counts on slideshow pages only, any case.
        {kSite + L"/slideshow.JSP?x=1", slide + ">", true},
        {kSite + L"/Welcome.jsp", slide + ">", false},
        // A photo anywhere, an album cover; nothing on the selection page.
        {kSite + L"/Welcome.jsp", "<img src=\"" + toUtf8(kImages) + "/photos/p1.jpg\">", true},
        {kSite + L"/Welcome.jsp", "<a href=\"/BrowsePhotos.jsp?collid=4\"><img src=\"" + toUtf8(kImages) +
                                      "/albums/c.jpg\"></a>", true},
        {kSite + L"/selectphotos.JSP?collid=1", "<img src=\"" + toUtf8(kImages) + "/photos/p1.jpg\">", false},
        {kSite + L"/Welcome.jsp", "<img src=\"http://www.example.com/photos/p1.jpg\">", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.launchable, launchable(c.page, c.body)) << toUtf8(c.page) << " " << c.body;

    // The site's pages are never announced.
    WebPage& page = openPage(kAlbum, siteFixture("sites/kodak/album.html"));
    EXPECT_FALSE(page.isSupported());
    const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<KodakContentFeed>(feed));
    EXPECT_EQ(2u, feed->items().size());
}

TEST_F(KodakHandlerTest, TheTopSlideOpensTheSlideshowAtTheBottomSlidesPhoto)
{
    const auto topSlide = [this] {
        for (const auto& div : documents.back()->getElementsByTagName(L"div"))
            if (div->getAttribute(L"id") == L"topslide")
                return div;
        return boost::shared_ptr<DomNode>();
    };
    for (const PageKind kind : {PageKind::Parsed, PageKind::Live}) {
        SCOPED_TRACE(pageKindName(kind));
        WebPage& page = openPage(kSlideshow, siteFixture("sites/kodak/slideshow.html"), kind);
        const boost::shared_ptr<DomNode> top = topSlide();
        ASSERT_TRUE(top);
        ASSERT_TRUE(page.canHandleElement(top));
        boost::shared_ptr<ContentFeed> feed;
        boost::shared_ptr<ContentItem> start;
        ASSERT_TRUE(page.createFeedForElement(top, feed, start));
        EXPECT_EQ(kSlideshow, feed->url());
        ASSERT_TRUE(start);
        EXPECT_EQ(kImages + L"/servlet/Images/photos/p102", start->getString(L"id"));

        // A top slide whose image is sized is the photo itself, not the
        // container.
        std::string sized = siteFixture("sites/kodak/slideshow.html");
        replaceAll(sized, "p900_BG.jpg\"", "p900_BG.jpg\" width=\"400\"");
        WebPage& other = openPage(kSlideshow, sized, kind);
        EXPECT_FALSE(other.canHandleElement(topSlide()));
    }
}

TEST_F(KodakHandlerTest, APhotosPageOpensTheAlbumOfItsBreadcrumbs)
{
    const std::wstring url = kSite + L"/PhotoView.jsp?photoid=102";
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    for (const PageKind kind : {PageKind::Parsed, PageKind::Live}) {
        SCOPED_TRACE(pageKindName(kind));
        // The first web link to an album below the breadcrumbs, in any case:
        // not the script before it, nor the album after it.
        WebPage& page = openPage(url, siteFixture("sites/kodak/photo.html"), kind);
        ASSERT_TRUE(page.createFeedForElement(image(L"p102_BG"), feed, start));
        EXPECT_EQ(kAlbum, feed->url());
        EXPECT_FALSE(start);

        // No breadcrumbs: launchable, but nothing opens.
        std::string bare = siteFixture("sites/kodak/photo.html");
        replaceAll(bare, "id=\"breadcrumbs\"", "id=\"trail\"");
        WebPage& alone = openPage(url, bare, kind);
        EXPECT_TRUE(alone.canHandleElement(image(L"p102_BG")));
        boost::shared_ptr<ContentFeed> none;
        EXPECT_FALSE(alone.createFeedForElement(image(L"p102_BG"), none, start));
        EXPECT_FALSE(none);
    }

    // The album is fetched once and never pages.
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ(2u, feed->items().size());
    EXPECT_EQ((std::vector<std::string>{toUtf8(KodakSiteData::mainHost) + "/BrowsePhotos.jsp?collid=1&page=1"}),
              requested());
}
