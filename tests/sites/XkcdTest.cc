// test-labels: sites-dormant threads
// The web comic's adapter, which the registry does not install: comic pages
// read on both kinds of page, the paging anchors' texts, and the handler
// built directly on a live page, paging from loopback under the site's host.
#include "sites/XkcdContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/XkcdPageHandler.h"
#include "sites/XkcdSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SitePageFixture.h"

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Reads comic pages into feed items and then follows a feed from one comic to the next. The parse
// tests work on fixture pages and on tiny pages with a single anchor. The handler test calls
// pageChanged itself before it asks about any image, then has a feed made for the strip and loads
// the rest through the loopback server. Page 100 is opened directly, so page 101 is the only one
// that has to be served.
const std::wstring kSite = std::wstring(L"http://") + XkcdSiteData::mainHost;
const std::wstring kComics = std::wstring(L"http://") + XkcdSiteData::imageHost + L"/comics/";

// Builds the item expected for an image name. The name, as it stands after "/comics/", is the id,
// and the same image serves as thumbnail and as full size.
ExpectedItem comic(const std::wstring& name, const std::wstring& title, const std::wstring& description,
                   const std::wstring& page)
{
    ExpectedItem item;
    item.id = name;
    item.title = title;
    item.description = description;
    item.weblink = page;
    item.mimeType = L"image";
    item.thumbnailUrls = {kComics + name};
    item.hiResContentUrls = {kComics + name};
    item.contentSource = ContentSourceXkcd;
    return item;
}

class XkcdParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(XkcdParseTest, AComicPageGivesItsComicAndItsNeighbours)
{
    const ParsedSitePage page =
        parseSitePage<XkcdContentFeed>(GetParam(), siteFixture("sites/xkcd/100.html"), kSite + L"/100/");
    ASSERT_EQ(1u, page.items.size());
    expectItem(*page.items[0],
               comic(L"family_circus.jpg", L"Family Circus", L"This was my friend's idea.", kSite + L"/100/"));
    EXPECT_EQ(page.feed, page.items[0]->feed());
    // The two neighbours come from the page's anchors and are made absolute with the page's URL.
    EXPECT_EQ(kSite + L"/99/", page.previous);
    EXPECT_EQ(kSite + L"/101/", page.next);
}

INSTANTIATE_TEST_SUITE_P(Pages, XkcdParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(XkcdContentFeed, NextIsAPrefixOfTheTextAndPrevASuffix)
{
    // "Prev >" starts with neither word that counts and does not end in "Prev", so it gives no
    // link at all. The lower-case rows show that case matters.
    const struct {
        const char* text;
        bool previous;
        bool next;
    } cases[] = {
        {"Next &gt;", false, true},
        {"&lt; Prev", true, false},
        {"Prev &gt;", false, false},
        {"next &gt;", false, false},
        {"&lt; prev", false, false},
        {"Next", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string html = std::string("<html><body><a href=\"/5/\">") + c.text + "</a></body></html>";
        const ParsedSitePage page = parseSitePage<XkcdContentFeed>(PageKind::Parsed, html, kSite + L"/6/");
        // The anchor's "/5/" resolves against the site's root, giving the same URL for either
        // direction.
        EXPECT_EQ(c.previous ? kSite + L"/5/" : L"", page.previous);
        EXPECT_EQ(c.next ? kSite + L"/5/" : L"", page.next);
    }

    // A link of another scheme is no link.
    const ParsedSitePage script = parseSitePage<XkcdContentFeed>(
        PageKind::Parsed, "<a href=\"javascript:go(5)\">Next &gt;</a>", kSite + L"/6/", L"stale");
    EXPECT_EQ(L"", script.next);
    // No anchor here ends in "Prev", so the parser leaves the value that was passed in as it was.
    EXPECT_EQ(L"stale", script.previous);
}

namespace {

class XkcdHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        // The key is host and path without a scheme, the form in which requested() reports a
        // request.
        pages[toUtf8(XkcdSiteData::mainHost) + "/101/"] = "sites/xkcd/101.html";
        serve(XkcdSiteData::mainHost);
    }

    XkcdPageHandler handler;
};

} // namespace

TEST_F(XkcdHandlerTest, AComicOpensThePagesFeedAtItAndTheNextComicsLoadFromTheSite)
{
    WebPage& page = openPage(kSite + L"/100/", siteFixture("sites/xkcd/100.html"));
    handler.pageChanged(page);
    EXPECT_TRUE(page.isSupported());

    // Two images that must be refused: one of the page's own that is not a comic, and one tied to
    // another host.
    const PageElement logo(image(L"terrible_small_logo"), page.url());
    const PageElement fake(image(L"other.example"), page.url());
    EXPECT_FALSE(handler.canHandleElement(page, logo));
    EXPECT_FALSE(handler.canHandleElement(page, fake));
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    EXPECT_FALSE(handler.createFeedForElement(page, logo, feed, start));
    // A refused element leaves the feed output null.
    EXPECT_FALSE(feed);

    const PageElement strip(image(L"family_circus"), page.url());
    ASSERT_TRUE(handler.canHandleElement(page, strip));
    ASSERT_TRUE(handler.createFeedForElement(page, strip, feed, start));
    ASSERT_TRUE(boost::dynamic_pointer_cast<XkcdContentFeed>(feed));
    EXPECT_EQ(kSite + L"/100/", feed->url());
    EXPECT_EQ(ContentSourceXkcd, feed->source());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"family_circus.jpg", start->getString(L"id"));

    // The next page's own "Next" leads back to it: the end. Everything after
    // the last "/comics/" is the id.
    ASSERT_TRUE(loadAll(feed));
    // Page 101 adds two comics, and the second keeps the folder in its id: "extra/part_two.png".
    EXPECT_EQ((std::vector<std::wstring>{L"family_circus.jpg", L"laser_scope.jpg", L"extra/part_two.png"}),
              property(*feed, L"id"));
    // The link is the page a comic was found on, so the two comics of page 101 share one.
    EXPECT_EQ((std::vector<std::wstring>{kSite + L"/100/", kSite + L"/101/", kSite + L"/101/"}),
              property(*feed, L"weblink"));
    // Exactly one request: page 100 is read from the open document, and page 101 is not asked for
    // again although its "Next" names it.
    EXPECT_EQ((std::vector<std::string>{toUtf8(XkcdSiteData::mainHost) + "/101/"}), requested());

    // A page of another site is not the comic's.
    WebPage& other = openPage(L"http://www.example.com/100/", siteFixture("sites/xkcd/100.html"));
    handler.pageChanged(other);
    EXPECT_FALSE(other.isSupported());
    EXPECT_FALSE(handler.canHandleElement(other, PageElement(image(L"family_circus"), other.url())));
}
