// test-labels: feeds-core failures-shown threads
// A paging feed with a real page parser pages through linked HTML pages
// served on loopback, through the platform's DOM loader.
#include "feeds/RelativePagingContentFeed.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"
#include "support/ImageServer.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Items are the links of class "item" with their thumbnail; the pages link
// to each other with rel="prev" and rel="next".
class LinkedPagesFeed : public RelativePagingContentFeed {
public:
    explicit LinkedPagesFeed(const std::wstring& url) : RelativePagingContentFeed(ContentSourceFlickr, url) {}

    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override
    {
        ++(ThreadQueue::getInstance()->isQueueThread() ? parsesOnProgramThread : parsesElsewhere);
        bool sawBody = false;
        for (const boost::shared_ptr<DomNode>& body : document->getElementsByTagName(L"body"))
            sawBody = sawBody || body;
        for (const boost::shared_ptr<DomNode>& link : document->getElementsByTagName(L"a")) {
            const std::wstring href = resolveUrl(pageUrl, link->getAttribute(L"href"));
            const std::wstring rel = link->getAttribute(L"rel");
            if (rel == L"prev") {
                previousUrl = href;
            } else if (rel == L"next") {
                nextUrl = href;
            } else if (link->getAttribute(L"class") == L"item") {
                auto item = boost::make_shared<ContentItem>(weak_from_this());
                item->setString(L"id", href);
                item->setString(L"title", trimWhitespace(link->text()));
                for (const boost::shared_ptr<DomNode>& child : link->children()) {
                    if (equalsIgnoreCase(child->tagName(), L"img"))
                        item->appendString(L"thumbnailUrls", urlDecode(resolveUrl(pageUrl, child->getAttribute(L"src"))));
                }
                items.push_back(item);
            }
        }
        return sawBody;
    }

    std::atomic<int> parsesOnProgramThread{0};
    std::atomic<int> parsesElsewhere{0};
};

class UpdateCounter : public sigslot::has_slots<> {
public:
    void onUpdated(const ContentFeed::Ptr&) { ++count; }
    int count = 0;
};

std::string page(int number, int items, const std::string& previous, const std::string& next)
{
    std::string html = "<!DOCTYPE html><html><head><title>Page " + std::to_string(number) +
                       "</title></head><body><div class=\"results\">";
    for (int i = 0; i < items; ++i) {
        const std::string id = std::to_string(number) + "-" + std::to_string(i);
        html += "<a class=\"item\" href=\"/photo/" + id + "\"><img src=\"/thumbs/" + id +
                "%20small.jpg\"> Photo " + id + "</a>\n";
    }
    html += "</div><p>";
    if (!previous.empty())
        html += "<a rel=\"prev\" href=\"" + previous + "\">Previous</a> ";
    if (!next.empty())
        html += "<a rel=\"next\" href=\"" + next + "\">Next</a>";
    return html + "</p></body></html>";
}

class PagingEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pages["/chain/1.html"] = page(1, 4, "", "2.html");
        pages["/chain/2.html"] = page(2, 5, "1.html", "/chain/3.html");
        pages["/chain/3.html"] = page(3, 3, "2.html", "");
        pages["/broken/1.html"] = page(1, 4, "", "missing.html");
        pages["/empty/1.html"] = page(1, 4, "", "2.html");
        pages["/empty/2.html"] = page(2, 0, "1.html", "3.html");
        // A network page whose next page is a file of this machine.
        pages["/to-local/1.html"] = page(1, 4, "", pathToLocalPage());
        // Counted paths, made before the server's thread reads the map.
        for (const auto& entry : pages)
            hits[entry.first] = 0;
        hits["/broken/missing.html"] = 0;
        hits["/empty/3.html"] = 0;
        // Pages whose server is briefly unavailable: two errors, then the
        // page.
        pages["/flaky/1.html"] = page(1, 4, "", "2.html");
        pages["/flaky/2.html"] = page(2, 3, "1.html", "");
        hits["/flaky/1.html"] = 0;
        hits["/flaky/2.html"] = 0;
        httplib::Server& s = server.server();
        s.Get(R"(/flaky/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const int hit = ++hits.at(req.path);
            if (hit <= 2) {
                res.status = req.path == "/flaky/1.html" ? 503 : 502;
                res.set_content("try again later", "text/plain");
                return;
            }
            res.set_content(pages.at(req.path), "text/html");
        });
        s.Get(R"(/(chain|broken|empty|to-local)/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const auto counter = hits.find(req.path);
            if (counter != hits.end())
                ++counter->second;
            const auto found = pages.find(req.path);
            if (found == pages.end()) {
                res.status = 404;
                res.set_content("not here", "text/plain");
                return;
            }
            res.set_content(found->second, "text/html");
        });
        server.start();
    }

    // Every load holds the feed: once the test lets go of it, the feed goes
    // when the last loader has ended and deleted itself.
    void TearDown() override
    {
        const boost::weak_ptr<LinkedPagesFeed> watch = feed;
        feed.reset();
        EXPECT_TRUE(test::runQueueUntil(queue, [&] { return watch.expired(); }));
        // The network thread may still hand over pieces of an aborted
        // response; let them land while the queue exists.
        while (queue.waitForJobs(0.05))
            queue.runUntilIdle();
    }

    std::wstring url(const std::string& path) { return fromUtf8(server.url(path)); }

    // Two linked pages in a folder of this machine, and the "file:" URL of
    // the second.
    std::string pathToLocalPage()
    {
        std::ofstream(local.file("1.html")) << page(1, 2, "", "2.html");
        std::ofstream(local.file("2.html")) << page(2, 3, "1.html", "");
        return toUtf8(pathToUrl(fromUtf8(local.file("2.html"))));
    }

    void open(const std::string& path)
    {
        feed = boost::make_shared<LinkedPagesFeed>(url(path));
        feed->updated.connect(&updates, &UpdateCounter::onUpdated);
    }

    // Runs the program's thread, letting the test clock pass the wait
    // between loads, until the feed knows both ends and has nothing left to
    // do.
    bool runUntilComplete()
    {
        return test::runQueueUntil(queue, [this] {
            if (feed->isLoadScheduled()) {
                clock.step(0.5);
                return false;
            }
            return !feed->isLoading() && feed->knownFirst() != INT_MIN && feed->knownEnd() != INT_MAX;
        });
    }

    std::vector<std::wstring> titles() const
    {
        std::vector<std::wstring> out;
        for (const auto& item : feed->items())
            out.push_back(item->getString(L"title"));
        return out;
    }

    test::TempDir local;
    ManualThreadQueue queue;
    test::TestClock clock;
    test::LoopbackServer server;
    std::map<std::string, std::string> pages;
    std::map<std::string, std::atomic<int>> hits;
    UpdateCounter updates;
    boost::shared_ptr<LinkedPagesFeed> feed;
};

TEST_F(PagingEndToEndTest, PagesForwardThroughThreeLinkedPages)
{
    open("/chain/1.html");
    feed->ensureRange(IndexRange(0, 100));
    ASSERT_TRUE(runUntilComplete());

    EXPECT_EQ(0, feed->windowFirst());
    EXPECT_EQ(12, feed->windowEnd());
    EXPECT_EQ(0, feed->knownFirst());
    EXPECT_EQ(12, feed->knownEnd());
    EXPECT_EQ(3, updates.count);
    EXPECT_EQ(3, feed->parsesElsewhere.load());
    EXPECT_EQ(0, feed->parsesOnProgramThread.load());
    for (const char* path : {"/chain/1.html", "/chain/2.html", "/chain/3.html"})
        EXPECT_EQ(1, hits.at(path).load()) << path;

    const auto& items = feed->items();
    EXPECT_EQ(L"Photo 1-0", items[0]->getString(L"title"));
    EXPECT_EQ(L"Photo 2-0", items[4]->getString(L"title"));
    EXPECT_EQ(L"Photo 3-2", items[11]->getString(L"title"));
    EXPECT_EQ(url("/chain/2.html"), items[4]->getString(L"feedUri"));
    EXPECT_EQ(url("/photo/3-2"), items[11]->getString(L"id"));
    EXPECT_EQ(std::vector<std::wstring>({url("/thumbs/3-2 small.jpg")}), items[11]->getStringList(L"thumbnailUrls"));
    EXPECT_EQ(items[11], feed->itemById(url("/photo/3-2")));
}

TEST_F(PagingEndToEndTest, PagesBothWaysFromAPageInTheMiddle)
{
    open("/chain/2.html");
    feed->ensureRange(IndexRange(-100, 100));
    ASSERT_TRUE(runUntilComplete());

    EXPECT_EQ(-4, feed->windowFirst());
    EXPECT_EQ(8, feed->windowEnd());
    EXPECT_EQ(-4, feed->knownFirst());
    EXPECT_EQ(8, feed->knownEnd());
    EXPECT_EQ(L"Photo 1-0", titles().front());
    EXPECT_EQ(L"Photo 3-2", titles().back());
    int index = 0;
    ASSERT_TRUE(feed->indexOfItem(feed->itemById(url("/photo/2-0")), index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(3, updates.count);
}

TEST_F(PagingEndToEndTest, AMissingPageIsTriedFourTimesAtMostWhileTheWallScrollsToTheEndAndBack)
{
    open("/broken/1.html");
    feed->ensureRange(IndexRange(0, 12));
    ASSERT_TRUE(runUntilComplete());
    // The wall asks for a new range at every step of a scroll, past the end
    // and back, and lets the wait between loads pass each time.
    for (int step = 0; step < 40; ++step) {
        const int first = step < 20 ? step : 40 - step;
        feed->ensureRange(IndexRange(first - 8, first + 12));
        clock.step(0.5);
        test::runQueueUntil(queue, [this] { return !feed->isLoading(); });
    }
    ASSERT_TRUE(runUntilComplete());

    // The first request and three retries, however often the wall asks.
    EXPECT_EQ(4, hits.at("/broken/missing.html").load());
    EXPECT_EQ(1, hits.at("/broken/1.html").load());
    EXPECT_TRUE(feed->loadFailure().empty()) << "the first page loaded";
    EXPECT_EQ(0, feed->knownFirst());
    EXPECT_EQ(4, feed->knownEnd());
    EXPECT_EQ(4, feed->windowEnd());
    // The first page, then the give-up.
    EXPECT_EQ(2, updates.count);
}

TEST_F(PagingEndToEndTest, PagesAnsweredWithAServerErrorAreAskedForAgain)
{
    // Each page answers 503 or 502 twice before it is served.
    open("/flaky/1.html");
    feed->ensureRange(IndexRange(0, 100));
    ASSERT_TRUE(runUntilComplete());
    EXPECT_EQ(3, hits.at("/flaky/1.html").load());
    EXPECT_EQ(3, hits.at("/flaky/2.html").load());
    EXPECT_EQ(titles(), (std::vector<std::wstring>{L"Photo 1-0", L"Photo 1-1", L"Photo 1-2", L"Photo 1-3",
                                                   L"Photo 2-0", L"Photo 2-1", L"Photo 2-2"}));
    EXPECT_EQ(0, feed->knownFirst());
    EXPECT_EQ(7, feed->knownEnd());
    EXPECT_TRUE(feed->loadFailure().empty());
    // One update per stored page; the errors announce nothing.
    EXPECT_EQ(2, updates.count);
}

TEST_F(PagingEndToEndTest, APageWithoutItemsEndsTheListAndLetsItsLoaderGo)
{
    open("/empty/1.html");
    feed->ensureRange(IndexRange(0, 100));
    ASSERT_TRUE(runUntilComplete());
    EXPECT_EQ(4, feed->knownEnd());
    EXPECT_EQ(2, updates.count);
    EXPECT_EQ(0, hits.at("/empty/3.html").load());
    // The teardown sees the feed go, so no loader was left waiting.
}

} // namespace

TEST_F(PagingEndToEndTest, ALocalFeedPagesThroughLocalPagesAndANetworkFeedReadsNone)
{
    feed = boost::make_shared<LinkedPagesFeed>(pathToUrl(fromUtf8(local.file("1.html"))));
    feed->updated.connect(&updates, &UpdateCounter::onUpdated);
    feed->ensureRange(IndexRange(0, 100));
    ASSERT_TRUE(runUntilComplete());
    EXPECT_EQ(5, feed->knownEnd());
    EXPECT_EQ(L"Photo 2-2", feed->items()[4]->getString(L"title"));

    const boost::weak_ptr<LinkedPagesFeed> localFeed = feed;
    feed.reset();
    ASSERT_TRUE(test::runQueueUntil(queue, [&] { return localFeed.expired(); }));

    // The network page's link to the local page is never read: its load
    // fails as a missing page does, and the list ends after the first page.
    open("/to-local/1.html");
    feed->ensureRange(IndexRange(0, 100));
    ASSERT_TRUE(runUntilComplete());
    EXPECT_EQ(4, feed->knownEnd());
    for (const auto& item : feed->items())
        EXPECT_TRUE(startsWith(item->getString(L"id"), L"http://")) << toUtf8(item->getString(L"id"));
}
