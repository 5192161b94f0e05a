// test-labels: sites-dormant threads
// The second video site's adapter, which the registry does not install:
// pages read on both kinds of page, the stream address its second pass
// reads, and the handler built directly on a live page, paging from
// loopback under the site's host.
#include "sites/MetacafeContentFeed.h"

#include "feeds/ContentItem.h"
#include "feeds/PageElement.h"
#include "sites/MetacafePageHandler.h"
#include "sites/MetacafeSiteData.h"
#include "support/FeedFixtures.h"
#include "support/SecondPassRun.h"
#include "support/SitePageFixture.h"

using namespace tesvara;
using namespace tesvara::test;

namespace {

// The expected addresses are put together from the site data's own constants, so they follow a
// change of host there. The "/videos/page-2/" address matters to the paging checks: the pages
// around it are 1 and 3.
const std::wstring kSite = std::wstring(L"http://") + MetacafeSiteData::mainHost;
const std::wstring kVideos = kSite + L"/videos/page-2/";
// Nothing is added between "s1", the fragment and "com", so the separating dots have to come from
// the fragment itself.
const std::wstring kStatic = L"http://s1" + std::wstring(MetacafeSiteData::staticHostFragment) + L"com";

// The weblink doubles as the hiResMeta address, and no hiResContentUrls are set: a freshly parsed
// item knows its watch page but not yet its stream, which the second pass supplies.
ExpectedItem video(const std::wstring& id, const std::wstring& title, const std::wstring& weblink,
                   const std::wstring& thumbnailPath)
{
    ExpectedItem item;
    item.id = id;
    item.title = title;
    item.weblink = weblink;
    item.hiResMeta = weblink;
    item.mimeType = L"video";
    item.thumbnailUrls = {kStatic + thumbnailPath};
    item.contentType = 2;
    item.contentSource = ContentSourceMetacafe;
    return item;
}

class MetacafeParseTest : public ::testing::TestWithParam<PageKind> {};

} // namespace

TEST_P(MetacafeParseTest, APageGivesItsItemThumbnailsAndThePagersListEntries)
{
    const ParsedSitePage page =
        parseSitePage<MetacafeContentFeed>(GetParam(), siteFixture("sites/metacafe/videos.html"), kVideos);
    // An assertion rather than an expectation, because the lines below index both items.
    ASSERT_EQ(2u, page.items.size());
    // Two class names; the first "/thumb/<digits>/" gives the id.
    expectItem(*page.items[0], video(L"12345", L"Cat plays", kSite + L"/watch/12345/cat_plays/",
                                     L"/thumb/12345/1/4/cat_plays.jpg"));
    expectItem(*page.items[1], video(L"678", L"", kSite + L"/watch/678/dog/", L"/thumb/678/2/dog.jpg"));
    // The ids of the list entries compare ignoring case; a div is no entry.
    EXPECT_EQ(kSite + L"/videos/page-1/", page.previous);
    EXPECT_EQ(kSite + L"/videos/page-3/", page.next);
}

INSTANTIATE_TEST_SUITE_P(Pages, MetacafeParseTest, ::testing::Values(PageKind::Parsed, PageKind::Live),
                         pageKindTestName);

TEST(MetacafeContentFeed, TheSecondPassKeepsAWebAddressAsWrittenAndAlwaysAnnouncesTheLoad)
{
    // Each row gives a text to read, the property asked for, and the outcome. In the first row the
    // address runs from "mediaURL=" to the next "&", its "%20" is kept undecoded and the later
    // mediaURL is ignored. An address with an escaped scheme is likewise not decoded, so it yields
    // nothing; nor does one with no closing "&". The last row asks for another property, which
    // neither reads nor announces a stream.
    const struct {
        const wchar_t* text;
        const wchar_t* key;
        std::vector<std::wstring> urls;
        bool announced;
    } cases[] = {
        {L"so.addVariable('x', 1)&mediaURL=http://v.example/a%20b.flv&gdaKey=k&mediaURL=http://v.example/later.flv&",
         L"hiResContentUrls", {L"http://v.example/a%20b.flv"}, true},
        // Not web addresses: nothing to play, the load announced all the same.
        {L"&mediaURL=a%3Ab&x", L"hiResContentUrls", {}, true},
        {L"&mediaURL=http%3A%2F%2Fv.example%2Fa.flv&", L"hiResContentUrls", {}, true},
        {L"&mediaURL=&", L"hiResContentUrls", {}, true},
        {L"&mediaURL=javascript:alert(1)&", L"hiResContentUrls", {}, true},
        {L"no media here&mediaURL=http://v.example/a.flv", L"hiResContentUrls", {}, true},
        {L"&mediaURL=http://v.example/a.flv&", L"thumbnailUrls", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        const SecondPassRun run = runSecondPass<MetacafeContentFeed>(kVideos, L"12345", L"", c.text, c.key);
        EXPECT_EQ(c.urls, run.urls);
        // The whole list is compared, so a second announcement of the same load would fail as
        // well.
        EXPECT_EQ(c.announced ? std::vector<std::wstring>{L"hiResContentUrls"} : std::vector<std::wstring>{},
                  run.announced);
    }
}

namespace {

class MetacafeHandlerTest : public SitePageFixture {
protected:
    void SetUp() override
    {
        SitePageFixture::SetUp();
        // Keys are host and path without the scheme, the same form requested() reports. Page 2 is
        // not served, since the feed starts from the live document.
        pages[toUtf8(MetacafeSiteData::mainHost) + "/videos/page-3/"] = "sites/metacafe/videos-page3.html";
        serve(MetacafeSiteData::mainHost);
    }

    MetacafePageHandler handler;
};

} // namespace

TEST_F(MetacafeHandlerTest, AThumbnailOpensThePagesFeedAtItsVideoAndTheNextPageLoadsFromTheSite)
{
    WebPage& page = openPage(kVideos, siteFixture("sites/metacafe/videos.html"));
    // Called by hand, because no installed handler would do it for this site's pages.
    handler.pageChanged(page);
    EXPECT_TRUE(page.isSupported());
    for (const wchar_t* notThumbnail : {L"/thumb/999/", L"other.example", L"/thumb/333/"}) {
        SCOPED_TRACE(toUtf8(notThumbnail));
        EXPECT_FALSE(handler.canHandleElement(page, PageElement(image(notThumbnail), page.url())));
    }

    // No slash after the number: launchable, no start item.
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    // Picked by position: a search for "/thumb/12345" would also match the cat picture's longer
    // path. The assertion on its source catches a fixture whose images have moved.
    const PageElement bare(documents.back()->getElementsByTagName(L"img")[3], page.url());
    ASSERT_EQ(kStatic + L"/thumb/12345", bare.src());
    ASSERT_TRUE(handler.canHandleElement(page, bare));
    ASSERT_TRUE(handler.createFeedForElement(page, bare, feed, start));
    EXPECT_FALSE(start);

    const PageElement cat(image(L"cat_plays"), page.url());
    ASSERT_TRUE(handler.createFeedForElement(page, cat, feed, start));
    ASSERT_TRUE(boost::dynamic_pointer_cast<MetacafeContentFeed>(feed));
    EXPECT_EQ(kVideos, feed->url());
    ASSERT_TRUE(start);
    EXPECT_EQ(L"12345", start->getString(L"id"));

    // The next page's only link is back to this one: the end.
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"12345", L"678", L"444"}), property(*feed, L"id"));
    // Exactly one request: page 2 was already read from the live document, and page 3's link back
    // to it must not start another fetch.
    EXPECT_EQ((std::vector<std::string>{toUtf8(MetacafeSiteData::mainHost) + "/videos/page-3/"}), requested());

    // The same markup under a foreign host, so the refusal can come only from the page's address.
    WebPage& other = openPage(L"http://www.example.com/videos/", siteFixture("sites/metacafe/videos.html"));
    EXPECT_FALSE(handler.canHandleElement(other, PageElement(image(L"cat_plays"), other.url())));
}
