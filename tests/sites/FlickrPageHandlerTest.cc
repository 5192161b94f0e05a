// test-labels: sites-core platform-browser threads
// The photo site's handler on browser pages (live pages): the page made
// supported, its own feed, the launchable elements and the feeds they open,
// and paging through the site's pages served on loopback under the site's
// own host name.
#include "sites/FlickrPageHandler.h"

#include "core/utils/DomNode.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/WebPage.h"
#include "platform/shim/net/LoopbackHosts.h"
#include "sites/FlickrContentFeed.h"
#include "sites/FlickrSiteData.h"
#include "support/LiveTab.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"
#include "support/SiteFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <set>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::wstring kPages = std::wstring(L"http://") + FlickrSiteData::mainHost;

// Counts the notifications, so a test can tell one change of support from several.
struct Delegate : WebPage::Delegate {
    int calls = 0;
    void pageSupportChanged(WebPage*) override { ++calls; }
};

// Keeps the order of the feed, so comparing the result checks the order of the items as well as
// their number.
std::vector<std::wstring> ids(const ContentFeed& feed)
{
    std::vector<std::wstring> out;
    for (const auto& item : feed.items())
        out.push_back(item->getString(L"id"));
    return out;
}

std::vector<std::wstring> titles(const ContentFeed& feed)
{
    std::vector<std::wstring> out;
    for (const auto& item : feed.items())
        out.push_back(item->getString(L"title"));
    return out;
}

// Takes the part after the host in the same call. It gives a stem such as ".../11/1001_a1b2c3", or
// a full image address when the rest includes suffix and extension.
std::wstring stem(int farm, const std::wstring& rest)
{
    return L"http://farm" + std::to_wstring(farm) + L"." + FlickrSiteData::staticImageHostFragment + rest;
}

} // namespace

// Opens live pages with a document handed to them directly, and serves the pages that follow from
// a loopback server. Each path the server sees is recorded, so an empty list shows that a test got
// by on the browser's document alone. The test thread runs the queue and the clock by hand, while
// the server's handler shares its records with it under the mutex.
class FlickrPageHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first member page is left out on purpose: tests pass its document to openPage, so a
        // second read from the network would show up in the requests and get a 404.
        pages["/photos/ana/page2/"] = "member-page2.html";
        pages["/photos/ana/sets/7201/"] = "set.html";
        pages["/photos/ana/sets/7201/page2/"] = "set-page2.html";
        server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            // Guards the records against the test thread. The path is stored before the lookup, so
            // requests for unknown pages are listed too.
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request.path);
            hosts.insert(request.get_header_value("Host"));
            const auto found = pages.find(request.path);
            if (found == pages.end()) {
                response.status = 404;
                return;
            }
            response.set_content(siteFixture("sites/flickr/" + found->second), "text/html");
        });
        server.start();
        // The site's pages come from the loopback server.
        shim::LoopbackHosts::map(toUtf8(FlickrSiteData::mainHost), server.port());
    }

    void TearDown() override
    {
        // Weak pointers let the feeds be watched without keeping them alive. They have to be
        // collected before close and before the pages are dropped, as the pages are the way to
        // reach them.
        std::vector<boost::weak_ptr<ContentFeed>> watched;
        for (auto& page : open) {
            for (const auto& feed : page->feeds())
                watched.push_back(feed);
            page->close();
        }
        open.clear();
        // A load in progress may hold its feed for a while after the page is gone. Running the
        // queue until each pointer has expired makes sure that no feed outlives the test.
        EXPECT_TRUE(runQueueUntil(queue, [&] {
            for (const auto& feed : watched)
                if (!feed.expired())
                    return false;
            return true;
        }));
        // Jobs can still arrive from other threads after the last feed is gone. They are run until
        // a short wait brings no new one.
        while (queue.waitForJobs(0.05))
            queue.runUntilIdle();
        // Comes last, so that loads which finish during the steps above still find the site's host
        // mapped to loopback.
        shim::LoopbackHosts::clear();
    }

    // A browser page that has received its document.
    WebPage& openPage(const std::wstring& url, const std::string& html)
    {
        // Each page is held by pointer, so the reference returned below stays valid when the
        // vector grows with a further page.
        open.emplace_back(new WebPage(url, &delegate));
        // The newest document is at the back, and image() searches only that one. Images of an
        // earlier page have to be looked up before another page is opened.
        documents.push_back(livePageDocument(html));
        open.back()->setDocument(documents.back());
        return *open.back();
    }

    WebPage& memberPage() { return openPage(kPages + L"/photos/ana/", siteFixture("sites/flickr/member.html")); }

    // The first image of the page whose source contains the text.
    boost::shared_ptr<DomNode> image(const std::wstring& srcPart)
    {
        for (const auto& element : documents.back()->getElementsByTagName(L"img"))
            if (contains(element->getAttribute(L"src"), srcPart))
                return element;
        // Records the failure without ending the test. The caller then goes on with a null node.
        ADD_FAILURE() << "no image " << toUtf8(srcPart);
        return boost::shared_ptr<DomNode>();
    }

    // Runs the program's thread, letting the test clock pass the waits
    // between loads, until the feed knows its last item and loads nothing.
    bool loadAll(const boost::shared_ptr<ContentFeed>& feed)
    {
        auto paging = boost::dynamic_pointer_cast<RelativePagingContentFeed>(feed);
        // The range reaches well past the five or six items of the fixtures, so the feed keeps
        // following its next links until there are none left.
        paging->ensureRange(IndexRange(0, 100));
        return runQueueUntil(queue, [&] {
            // A scheduled load waits for the test clock, which only moves when it is stepped.
            // Without this step the queue would run until it gives up.
            if (paging->isLoadScheduled()) {
                clock.step(0.5);
                return false;
            }
            // The end is INT_MAX as long as it is unknown. Both conditions are needed, because
            // between two pages the feed may be idle without knowing its end.
            return !paging->isLoading() && paging->knownEnd() != INT_MAX;
        });
    }

    ManualThreadQueue queue;
    TestClock clock;
    Delegate delegate;
    std::map<std::string, std::string> pages;
    std::mutex mutex;
    std::vector<std::string> requests;
    std::set<std::string> hosts;
    // Declared after the mutex and the records, so it is destroyed before them and its handler
    // cannot touch members that are gone.
    LoopbackServer server;
    std::vector<boost::shared_ptr<DomDocumentIE>> documents;
    // Last member, so pages left open are destroyed before the documents, the server, the clock
    // and the queue.
    std::vector<std::unique_ptr<WebPage>> open;
};

TEST_F(FlickrPageHandlerTest, ThePageIsSupportedAndItsFeedIsReadFromTheLivePageOnce)
{
    WebPage& page = memberPage();
    EXPECT_TRUE(page.isSupported());
    // Once on construction, once for the change.
    EXPECT_EQ(2, delegate.calls);
    // Nothing is made before the page's feed is asked for.
    EXPECT_TRUE(page.feeds().empty());

    const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<FlickrContentFeed>(feed));
    EXPECT_EQ(kPages + L"/photos/ana/", feed->url());
    EXPECT_EQ(ContentSourceFlickr, feed->source());
    // The photo 1004 is missing because its capital extension gives no stem, and without a stem
    // there is no item.
    EXPECT_EQ((std::vector<std::wstring>{stem(1, L"/11/1001_a1b2c3"), stem(2, L"/12/1002_d4e5f6"),
                                         stem(3, L"/13/1003_a7b8c9"), stem(5, L"/15/1005_9a9a9a")}),
              ids(*feed));
    EXPECT_EQ(kPages + L"/photos/ana/1003/", feed->items()[2]->getString(L"weblink"));
    EXPECT_EQ(kPages + L"/photos/ana/", feed->items()[2]->getString(L"feedUri"));
    // The link is already known after the page has been read, but it is not followed until more
    // items are wanted.
    EXPECT_EQ(kPages + L"/photos/ana/page2/", boost::dynamic_pointer_cast<FlickrContentFeed>(feed)->nextPageLink());

    // Asked again: the same feed, not read again.
    EXPECT_EQ(feed, page.feedForPage());
    EXPECT_EQ(4u, feed->items().size());
    EXPECT_EQ(1u, page.feeds().size());
    EXPECT_TRUE(requests.empty());
}

TEST_F(FlickrPageHandlerTest, SiteLabels)
{
    const struct {
        std::wstring url;
        bool supported;
    } cases[] = {
        {kPages + L"/photos/ana/", true},
        {L"http://WWW.FLICKR.COM/photos/ana/", true},
        {L"http://www.flickr.co.uk/photos/ana/", true},
        {L"http://flickrleech.net/ana", true},
        {L"http://harbourblog.wordpress.com/2008/05/", true},
        {L"http://flickr/photos/ana/", false},
        {L"http://www.flickrfan.org/", false},
        {L"http://www.example.com/flickr/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.url));
        WebPage& page = openPage(c.url, "<html><body></body></html>");
        EXPECT_EQ(c.supported, page.isSupported());
        const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
        // The cast gives null both for a missing feed and for one of another class, so either
        // result is accepted for an unsupported page.
        EXPECT_EQ(c.supported, static_cast<bool>(boost::dynamic_pointer_cast<FlickrContentFeed>(feed)));
    }
}

TEST_F(FlickrPageHandlerTest, PhotosOpenThePageFeedAtThemSetsAndMembersOpenTheirOwnFeeds)
{
    WebPage& page = memberPage();
    // Rows that cannot be launched leave both strings empty. A launchable row with an empty start
    // item opens its feed without pointing at a photo.
    const struct {
        const wchar_t* src;
        bool launchable;
        std::wstring feedUrl;
        std::wstring startItem;
    } cases[] = {
        {L"/11/1001_a1b2c3_m.jpg", true, kPages + L"/photos/ana/", stem(1, L"/11/1001_a1b2c3")},
        {L"/12/1002_d4e5f6.jpg", true, kPages + L"/photos/ana/", stem(2, L"/12/1002_d4e5f6")},
        // A photo without stem: the page's feed, no start item.
        {L"/13/1004_f0e1d2_m.JPG", true, kPages + L"/photos/ana/", L""},
        {L"/16/2001_5e5e5e_s.jpg", true, kPages + L"/photos/ana/sets/7201/", L""},
        {L"/buddyicons/77@N00.jpg", true, kPages + L"/photos/ben/", L""},
        // A member icon linked to a set, a video, the play mark, the logo.
        {L"/buddyicons/55@N00.jpg", false, L"", L""},
        {L"/14/3001_c3c3c3_m.jpg", false, L"", L""},
        {L"video_play", false, L"", L""},
        {L"logo.gif", false, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.src));
        const boost::shared_ptr<DomNode> element = image(c.src);
        EXPECT_EQ(c.launchable, page.canHandleElement(element));
        boost::shared_ptr<ContentFeed> feed;
        boost::shared_ptr<ContentItem> start;
        // Has to agree with canHandleElement above, so that an element offered for launching can
        // also be opened.
        EXPECT_EQ(c.launchable, page.createFeedForElement(element, feed, start));
        if (!c.launchable) {
            EXPECT_FALSE(feed);
            continue;
        }
        ASSERT_TRUE(boost::dynamic_pointer_cast<FlickrContentFeed>(feed));
        EXPECT_EQ(c.feedUrl, feed->url());
        EXPECT_EQ(feed, page.findFeed(c.feedUrl));
        EXPECT_EQ(c.startItem, start ? start->getString(L"id") : L"");
        if (start) {
            // The start item is the very object in the feed, not a copy with the same id.
            EXPECT_EQ(start, feed->itemById(c.startItem));
        }
    }
    // The page's feed, the set's and the member's, each once. Only the
    // page's own is filled; the others wait until their items are wanted.
    ASSERT_EQ(3u, page.feeds().size());
    EXPECT_EQ(4u, page.feeds()[0]->items().size());
    EXPECT_TRUE(page.feeds()[1]->items().empty());
    EXPECT_TRUE(page.feeds()[2]->items().empty());
    EXPECT_EQ(page.feeds()[0], page.feedForPage());
    EXPECT_TRUE(requests.empty());
}

TEST_F(FlickrPageHandlerTest, APageOfAnotherSiteGetsTheFeedOfTheEmbeddedPhotos)
{
    WebPage& blog = openPage(L"http://harbourblog.wordpress.com/2008/05/12/coast/",
                             siteFixture("sites/flickr/wordpress.html"));
    EXPECT_TRUE(blog.isSupported());
    const boost::shared_ptr<ContentFeed> feed = blog.feedForPage();
    ASSERT_TRUE(feed);
    EXPECT_EQ((std::vector<std::wstring>{L"Harbour at dawn", L"Lighthouse"}), titles(*feed));
    // The weblink leads to the photo's page on the photo site, although the item was read from a
    // blog.
    EXPECT_EQ(kPages + L"/photos/ana/1002/", feed->items()[1]->getString(L"weblink"));
    // Has to come before the next openPage, since image() looks only in the page opened last.
    EXPECT_FALSE(blog.canHandleElement(image(L"map.jpg")));

    // Without photos of the site: supported all the same, with an empty feed.
    WebPage& plain = openPage(L"http://otherblog.wordpress.com/", "<html><body><p>No pictures</p></body></html>");
    EXPECT_TRUE(plain.isSupported());
    const boost::shared_ptr<ContentFeed> empty = plain.feedForPage();
    ASSERT_TRUE(boost::dynamic_pointer_cast<FlickrContentFeed>(empty));
    EXPECT_TRUE(empty->items().empty());
}

TEST_F(FlickrPageHandlerTest, ThePageFeedPagesOnThroughTheSite)
{
    WebPage& page = memberPage();
    const boost::shared_ptr<ContentFeed> feed = page.feedForPage();
    ASSERT_TRUE(loadAll(feed));
    // The empty title is the photo without "alt". The last two come from the second page and
    // follow the four of the first.
    EXPECT_EQ((std::vector<std::wstring>{L"Harbour at dawn", L"Lighthouse", L"Gulls & boats", L"", L"Pier", L"Nets"}),
              titles(*feed));
    EXPECT_EQ(0, feed->knownFirst());
    EXPECT_EQ(6, feed->knownEnd());
    // Items keep the address of the page they were read from, here the second one, although they
    // belong to the feed of the first, as the next line checks.
    EXPECT_EQ(kPages + L"/photos/ana/page2/", feed->items()[4]->getString(L"feedUri"));
    EXPECT_EQ(feed, feed->items()[5]->feed());
    std::lock_guard<std::mutex> lock(mutex);
    // Page one is not requested, because its items came from the browser's document.
    EXPECT_EQ((std::vector<std::string>{"/photos/ana/page2/"}), requests);
    // The Host header is the site's plain name, which shows that the mapping to loopback does not
    // change what the request says.
    EXPECT_EQ((std::set<std::string>{toUtf8(FlickrSiteData::mainHost)}), hosts);
}

TEST_F(FlickrPageHandlerTest, ASetFeedLoadsTheSetPageByPageWhenItsItemsAreWanted)
{
    WebPage& page = memberPage();
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> start;
    ASSERT_TRUE(page.createFeedForElement(image(L"/16/2001_5e5e5e_s.jpg"), feed, start));
    // The set's items are not loaded at this point, so there is none to start at.
    EXPECT_FALSE(start);
    ASSERT_TRUE(loadAll(feed));
    EXPECT_EQ((std::vector<std::wstring>{L"Cliffs", L"Dunes", L"Tide pools", L"Storm", L"Calm"}), titles(*feed));
    EXPECT_EQ(stem(1, L"/16/2005_9c9c9c"), feed->items()[4]->getString(L"id"));
    // The first candidate is the stem with "_b.jpg", also for an item that came from a page loaded
    // later.
    EXPECT_EQ(stem(1, L"/16/2005_9c9c9c_b.jpg"), feed->items()[4]->getStringList(L"hiResContentUrls").front());
    EXPECT_EQ(kPages + L"/photos/ana/2005/in/set-7201/", feed->items()[4]->getString(L"weblink"));
    // Three items from the first page and two from the second.
    EXPECT_EQ(5, feed->knownEnd());
    std::lock_guard<std::mutex> lock(mutex);
    // Unlike the feed of an open page, this one has no document to start from and fetches its
    // first page as well.
    EXPECT_EQ((std::vector<std::string>{"/photos/ana/sets/7201/", "/photos/ana/sets/7201/page2/"}), requests);
    EXPECT_EQ((std::set<std::string>{toUtf8(FlickrSiteData::mainHost)}), hosts);
}
