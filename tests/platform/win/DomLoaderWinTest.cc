// test-labels: platform-dom threads
#include "platform/win/DomLoaderWin.h"

#include "core/utils/TextUtils.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"
#include "support/SilentPort.h"

#include <gtest/gtest.h>

#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using namespace tesvara;

namespace {

// Checks DomLoader from start to deletion against a local HTTP server. load() makes a loader whose
// callback copies what it was handed into a list and then runs the test's own reaction, while the
// test thread pumps a manual queue that plays the program's thread. A body that parses is
// delivered twice, first as Parsed off the queue's thread and then as Ready on it; a failure is
// delivered once, on the queue's thread. A loader goes after release(), and for an HTML page the
// delivered document must be let go as well. TearDown waits for the loaders made through load(),
// so a test has to see to both.
const char kPage[] = "<html><body><p id=intro>Hello <a href=next.html>next</a></p></body></html>";
const char kOtherPage[] = "<p id=other>Other</p>";
const char kFeed[] = "<rss><channel><item><title>One</title></item></channel></rss>";

// The feed side of a load, as the paging feeds hold it: it is told which
// loader went.
struct Owner : DomLoaderOwner {
    // The pointers are kept for comparison and not followed, because a loader listed here is on
    // its way out.
    std::vector<DomLoader*> released;
    void releaseLoader(DomLoader* loader) override { released.push_back(loader); }
    bool wentAway(DomLoader* loader) const
    {
        return std::find(released.begin(), released.end(), loader) != released.end();
    }
};

// A copy of what the callback was handed, taken while it runs, so the test thread can look at it
// after the callback has returned.
struct Delivery {
    DomLoaderState state;
    int flags;
    std::wstring text;
    std::wstring url;
    // Tells the two deliveries of a successful load apart: false for the parse thread, true for
    // the thread that pumps the queue.
    bool onProgramThread;
    // What the document answered on the delivering thread.
    std::wstring found;
    // Compared as an address; the test that sets it points it at a local variable.
    void* payload;
};

class DomLoaderWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The routes are in place before start() at the end of this method, so no request can
        // arrive ahead of its handler.
        httplib::Server& s = server.server();
        s.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kPage, "text/html");
        });
        s.Get("/other.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kOtherPage, "text/html");
        });
        // A page in Big5 that only its answer says is in Big5.
        s.Get("/big5.html", [](const httplib::Request&, httplib::Response& res) {
            // In Big5 the bytes A4 A4 and A4 E5 are U+4E2D and U+6587. The markup names no
            // charset, so the right text can come out only if the header's charset reaches the
            // parser.
            res.set_content("<p>\xa4\xa4\xa4\xe5</p>", "text/html; charset=big5");
        });
        s.Get("/feed.xml", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kFeed, "application/rss+xml");
        });
        s.Get("/not-xml", [](const httplib::Request&, httplib::Response& res) {
            // The bare "<" followed by a space is not well-formed XML, and there is no root
            // element either.
            res.set_content("this is < not xml", "text/plain");
        });
        s.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/html"); });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<p>not here</p>", "text/html");
        });
        s.Get("/slow.html", [](const httplib::Request&, httplib::Response& res) {
            // Holds the answer back long enough for a test to call release() while the request is
            // still under way.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            res.set_content(kPage, "text/html");
        });
        s.Get("/slow-missing", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            res.status = 404;
        });
        server.start();
    }

    void TearDown() override
    {
        // The callbacks capture this fixture, so the loaders have to be gone before it is
        // destroyed. EXPECT rather than ASSERT lets the remaining loaders be waited for after one
        // has failed.
        for (DomLoader* loader : started)
            EXPECT_TRUE(runUntil([&] { return owner->wentAway(loader); })) << "a loader was never deleted";
        // Runs jobs that are still arriving while the members they may use exist.
        drain();
    }

    // Creates and starts a loader whose callback records each delivery and
    // then runs `react` (on the delivering thread).
    DomLoader* load(const std::string& path, bool html, const std::function<void(DomLoaderResults*)>& react)
    {
        // A path starting with "/" is taken on the test server; anything else is used as a
        // complete URL, which is how the tests pass file:, gopher: and the silent port's address.
        const std::wstring url = startsWith(path, "/") ? fromUtf8(server.url(path)) : fromUtf8(path);
        DomLoader* loader = DomLoader::create(
            url, html,
            [this, react](DomLoaderResults* results) {
                // Copied before react runs, so flags or a payload that the reaction sets show up
                // in the next delivery and not in this one. The fields are filled by position and
                // must keep the order of Delivery.
                Delivery delivery{results->state,    results->flags,           results->text, results->url,
                                  queue.isQueueThread(), std::wstring(), results->payload};
                // Without a document found stays empty, which differs from "(nothing)", the mark
                // of a document that lacks the wanted tag.
                if (results->document) {
                    const boost::shared_ptr<DomDocument> document = results->document;
                    // The query runs on the delivering thread, so for a successful load the
                    // document is read once on the parse thread and once on the program's thread.
                    const std::vector<boost::shared_ptr<DomNode>> found
                        = document->getElementsByTagName(results->loader->parseAsHtml() ? L"p" : L"title");
                    delivery.found = found.empty() ? L"(nothing)" : found[0]->text();
                }
                {
                    // Deliveries come from the parse thread and from the queue's thread. The block
                    // ends before react is called, so the reaction runs without the lock held.
                    boost::mutex::scoped_lock lock(mutex);
                    deliveries.push_back(delivery);
                }
                // A null reaction records the delivery and nothing more; the test must then call
                // release() itself.
                if (react)
                    react(results);
            },
            nullptr, owner);
        EXPECT_TRUE(loader);
        // TearDown goes through this list, so a test that forgets to release its loader fails
        // there.
        started.push_back(loader);
        return loader;
    }

    std::vector<Delivery> delivered()
    {
        // Returns a copy made under the lock, so a test can walk through it while a parse thread
        // appends to the original.
        boost::mutex::scoped_lock lock(mutex);
        return deliveries;
    }

    bool runUntil(const std::function<bool()>& done) { return test::runQueueUntil(queue, done); }

    // Runs whatever arrives within a short while.
    void drain()
    {
        // Several rounds, since a job may post another or a thread may post one just after the
        // queue ran dry. Tests use this before checking that something has not happened.
        for (int i = 0; i < 5; ++i) {
            queue.waitForJobs(0.02);
            queue.runUntilIdle();
        }
    }

    // Declared ahead of the server and the owner, and therefore destroyed after them.
    ManualThreadQueue queue;
    test::LoopbackServer server;
    const boost::shared_ptr<Owner> owner{new Owner};
    std::vector<DomLoader*> started;
    // Guards deliveries, the one member that the parse threads write to.
    boost::mutex mutex;
    std::vector<Delivery> deliveries;
};

// The owner's side of the contract: release at the last delivery.
void releaseWhenDone(DomLoaderResults* results)
{
    // Parsed is followed by a Ready delivery, so releasing there would be too early; Ready and
    // Failed are both the last one. No document is kept here, so an HTML loader can go right
    // after.
    if (results->state != DomLoaderStateParsed)
        results->loader->release();
}

TEST_F(DomLoaderWinTest, NotFoundGivesOneFailedDelivery)
{
    DomLoader* loader = load("/missing", true, releaseWhenDone);
    EXPECT_TRUE(loader->start());
    // Waiting for the loader to go, and not just for a delivery, makes the count below final:
    // nothing can be delivered after that.
    ASSERT_TRUE(runUntil([&] { return owner->wentAway(loader); }));
    const std::vector<Delivery> seen = delivered();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].state, DomLoaderStateFailed);
    // The 404 answer does carry a body, but it is not passed on. The flags lack the 4 and the 16
    // that a body which merely fails to parse gets in a later test.
    EXPECT_EQ(seen[0].flags, 3);
    EXPECT_TRUE(seen[0].onProgramThread);
    EXPECT_EQ(seen[0].text, L"");
}

TEST_F(DomLoaderWinTest, UrlThatCannotBeRequestedFailsLaterAndTheLoaderGoes)
{
    DomLoader* loader = load("file:///etc/hostname", true, releaseWhenDone);
    EXPECT_FALSE(loader->start());
    // start() has already returned false, yet the callback has not run: the failure comes through
    // the queue, so a caller is not called back from inside start().
    EXPECT_TRUE(delivered().empty());
    // Limited to one job, so the delivery can be looked at before the deletion, which is a
    // separate job behind it.
    EXPECT_EQ(queue.runUntilIdle(1), 1u);
    const std::vector<Delivery> seen = delivered();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].state, DomLoaderStateFailed);
    EXPECT_EQ(seen[0].flags, 3);
    EXPECT_TRUE(seen[0].onProgramThread);
    // Deleted by a later job, never inside its own callback.
    EXPECT_FALSE(owner->wentAway(loader));
    queue.runUntilIdle();
    EXPECT_TRUE(owner->wentAway(loader));

    // Released before the failure arrives: no callback, still deleted.
    DomLoader* early = load("gopher://example.test/", true, nullptr);
    EXPECT_FALSE(early->start());
    early->release();
    queue.runUntilIdle();
    EXPECT_TRUE(owner->wentAway(early));
    // Still the single delivery of the first loader.
    EXPECT_EQ(delivered().size(), 1u);
}

TEST_F(DomLoaderWinTest, HtmlPageIsDeliveredOnTheParseThreadThenOnTheProgramsThread)
{
    // Its address is the payload; the value plays no part.
    int marker = 0;
    boost::shared_ptr<DomDocument> kept;
    DomLoader* loader = load("/page.html", true, [&](DomLoaderResults* results) {
        if (results->state == DomLoaderStateParsed) {
            // Set on the parse thread and expected back in the Ready delivery, which is how a
            // callback hands its own work from one thread to the other.
            results->payload = &marker;
            results->flags |= DomLoaderResults::HasPayload;
        } else {
            // Written on the thread that pumps the queue, which is the test's own, so kept needs
            // no lock.
            kept = results->document;
            results->loader->release();
        }
    });
    EXPECT_TRUE(loader->start());
    // Waits for the two deliveries and not for the loader to go: kept holds the page, so the
    // loader would stay.
    ASSERT_TRUE(runUntil([&] { return delivered().size() == 2; }));
    const std::vector<Delivery> seen = delivered();
    const std::wstring url = fromUtf8(server.url("/page.html"));
    EXPECT_EQ(seen[0].state, DomLoaderStateParsed);
    EXPECT_FALSE(seen[0].onProgramThread);
    EXPECT_EQ(seen[0].flags, 3 + 4 + 8 + 16);
    EXPECT_EQ(seen[1].state, DomLoaderStateReady);
    EXPECT_TRUE(seen[1].onProgramThread);
    // 31 from the first delivery plus 32 after the callback set HasPayload there: flags changed in
    // the Parsed delivery carry over to the Ready one.
    EXPECT_EQ(seen[1].flags, 3 + 4 + 8 + 16 + 32);
    EXPECT_EQ(seen[1].payload, &marker);
    for (const Delivery& d : seen) {
        EXPECT_EQ(d.text, fromUtf8(kPage));
        EXPECT_EQ(d.url, url);
        // The text of the paragraph includes that of its link: "Hello " and "next".
        EXPECT_EQ(d.found, L"Hello next");
    }
    ASSERT_TRUE(kept);
    // The attribute is returned as written in the page, not resolved against the page's URL.
    EXPECT_EQ(kept->getElementById(L"intro")->firstChildByTag(L"a")->getAttribute(L"href"), L"next.html");

    // The parse thread stays while the page is held, and goes when it is
    // released; only then is the loader deleted.
    drain();
    EXPECT_FALSE(owner->wentAway(loader));
    // Deliveries hold strings and not documents, so this is the test's one reference to the page.
    kept.reset();
    EXPECT_TRUE(runUntil([&] { return owner->wentAway(loader); }));
    EXPECT_EQ(delivered().size(), 2u);
}

TEST_F(DomLoaderWinTest, XmlDocumentDoesNotKeepTheThread)
{
    boost::shared_ptr<DomDocument> kept;
    DomLoader* loader = load("/feed.xml", false, [&](DomLoaderResults* results) {
        if (results->state == DomLoaderStateReady) {
            kept = results->document;
            results->loader->release();
        }
    });
    EXPECT_TRUE(loader->start());
    // The loader goes although kept still holds the document, where an HTML page would have held
    // it back.
    ASSERT_TRUE(runUntil([&] { return owner->wentAway(loader); }));
    const std::vector<Delivery> seen = delivered();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].onProgramThread);
    EXPECT_TRUE(seen[1].onProgramThread);
    EXPECT_EQ(seen[1].found, L"One");
    // Read through its tree: no wide copy of its text beside it.
    for (const Delivery& d : seen) {
        EXPECT_EQ(d.flags & DomLoaderResults::HasText, 0);
        EXPECT_EQ(d.text, L"");
    }
    ASSERT_TRUE(kept);
    // Read after the loader is gone: the XML tree does not depend on it.
    EXPECT_EQ(kept->documentElement()->tagName(), L"rss");
}

TEST_F(DomLoaderWinTest, HtmlPageIsReadInTheAnswersCharset)
{
    DomLoader* loader = load("/big5.html", true, releaseWhenDone);
    EXPECT_TRUE(loader->start());
    ASSERT_TRUE(runUntil([&] { return owner->wentAway(loader); }));
    const std::vector<Delivery> seen = delivered();
    ASSERT_EQ(seen.size(), 2u);
    // The characters must be right on both threads, in the Parsed and in the Ready delivery.
    for (const Delivery& d : seen)
        EXPECT_EQ(d.found, L"\u4E2D\u6587");
}

TEST_F(DomLoaderWinTest, BodyThatDoesNotParseGivesTextAndUrl)
{
    DomLoader* xml = load("/not-xml", false, releaseWhenDone);
    DomLoader* empty = load("/empty", true, releaseWhenDone);
    EXPECT_TRUE(xml->start());
    // The first loader is finished before the second starts, which fixes the order of the two
    // records checked below.
    ASSERT_TRUE(runUntil([&] { return owner->wentAway(xml); }));
    EXPECT_TRUE(empty->start());
    ASSERT_TRUE(runUntil([&] { return owner->wentAway(empty); }));
    const std::vector<Delivery> seen = delivered();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].state, DomLoaderStateFailed);
    // 23, against 31 for a page that parsed: the 8 is missing, while text and URL are still handed
    // over.
    EXPECT_EQ(seen[0].flags, 3 + 4 + 16);
    EXPECT_EQ(seen[0].text, L"this is < not xml");
    EXPECT_EQ(seen[0].url, fromUtf8(server.url("/not-xml")));
    EXPECT_TRUE(seen[0].onProgramThread);
    EXPECT_EQ(seen[1].state, DomLoaderStateFailed);
    // 19: with nothing in the body the 4 is missing too.
    EXPECT_EQ(seen[1].flags, 3 + 16);
}

TEST_F(DomLoaderWinTest, ReleasedBeforeTheResponseCallsNothingAndGoes)
{
    DomLoader* parsed = load("/slow.html", true, nullptr);
    DomLoader* failed = load("/slow-missing", true, nullptr);
    // One loader would succeed and the other would get a 404, so the release is checked on both
    // ways a response can end.
    EXPECT_TRUE(parsed->start());
    EXPECT_TRUE(failed->start());
    parsed->release();
    failed->release();
    EXPECT_TRUE(runUntil([&] { return owner->wentAway(parsed) && owner->wentAway(failed); }));
    EXPECT_TRUE(delivered().empty());
}

// A transfer nobody wants any more ends with the release, not when its
// server answers or its time is up: the loader goes with the jobs already
// posted.
TEST_F(DomLoaderWinTest, ReleasingALoaderWhoseServerNeverAnswersEndsItsTransfer)
{
    test::SilentPort silent;
    DomLoader* stalled = load(silent.url("/feed.xml"), false, nullptr);
    EXPECT_TRUE(stalled->start());
    stalled->release();
    // Runs what is already queued without waiting for more, so the next check passes only if
    // release() itself ended the transfer.
    queue.runUntilIdle();
    EXPECT_TRUE(owner->wentAway(stalled));
    EXPECT_TRUE(delivered().empty());
}

TEST_F(DomLoaderWinTest, ReleasingOneDocumentEndsOnlyItsOwnLoader)
{
    boost::shared_ptr<DomDocument> first;
    boost::shared_ptr<DomDocument> second;
    DomLoader* a = load("/page.html", true, [&](DomLoaderResults* results) {
        if (results->state == DomLoaderStateReady) {
            first = results->document;
            results->loader->release();
        }
    });
    DomLoader* b = load("/other.html", true, [&](DomLoaderResults* results) {
        if (results->state == DomLoaderStateReady) {
            second = results->document;
            results->loader->release();
        }
    });
    EXPECT_TRUE(a->start());
    EXPECT_TRUE(b->start());
    // Both pages are now held at once, each by its own variable, and both loaders have been
    // released.
    ASSERT_TRUE(runUntil([&] { return first && second; }));

    second.reset();
    ASSERT_TRUE(runUntil([&] { return owner->wentAway(b); }));
    // Gives a wrong deletion of the other loader time to show before the check that it is still
    // there.
    drain();
    EXPECT_FALSE(owner->wentAway(a));
    // The first page still answers queries after the second page's loader is gone.
    EXPECT_EQ(first->getElementById(L"intro")->text(), L"Hello next");
    first.reset();
    EXPECT_TRUE(runUntil([&] { return owner->wentAway(a); }));
}

TEST_F(DomLoaderWinTest, ResponseDocumentKeepsTheHtmlDocumentForLaterXmlCalls)
{
    struct Done : HttpRequest::Listener {
        bool complete = false;
        // Assigned on each change of state, so it is true just while the request is in the
        // Complete state.
        void stateChanged(HttpRequest* request) override { complete = request->state() == HttpRequest::Complete; }
    } done;
    HttpRequest* request = HttpRequest::create(L"GET", fromUtf8(server.url("/page.html")));
    ASSERT_TRUE(request);
    request->setListener(&done);
    ASSERT_TRUE(request->start());
    ASSERT_TRUE(runUntil([&] { return done.complete; }));
    // The HTML reading has to come first; the calls below check what later ones get once this
    // document exists.
    const boost::shared_ptr<DomDocument> html = request->responseDocument(true);
    ASSERT_TRUE(html);
    EXPECT_EQ(html->getElementById(L"intro")->text(), L"Hello next");
    // Asked for as XML, the request returns the same object. A fresh XML parse could not succeed,
    // because the page's attribute values are unquoted.
    EXPECT_EQ(request->responseDocument(false), html);
    EXPECT_EQ(request->responseDocument(true), html);
    request->release();
}

} // namespace
