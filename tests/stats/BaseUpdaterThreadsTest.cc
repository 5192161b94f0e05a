// test-labels: stats-core threads
#include "stats/BaseUpdater.h"

#include "core/utils/TextUtils.h"
#include "core/utils/DomNode.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::TestClock;

namespace {

// Records what the base hands it: "update", "success <root> <text> <bytes>"
// and "failure <text>".
class RecordingUpdater : public BaseUpdater {
public:
    explicit RecordingUpdater(float interval) : BaseUpdater(interval) {}

    void start() override { calls.push_back("start"); }
    void update() override { calls.push_back("update"); }
    void onSuccess(const boost::shared_ptr<DomNode>& root, const std::wstring& text,
                   const std::vector<char>& body) override
    {
        // A null root is written as "-", so a reply accepted without a document stays distinct
        // from one with a root. The last number counts the raw bytes of the body, not the
        // characters of the text.
        calls.push_back("success " + (root ? toUtf8(root->tagName()) : std::string("-")) + " " +
                        toUtf8(text) + " " + std::to_string(body.size()));
    }
    void onFailure(const std::wstring& text) override { calls.push_back("failure " + toUtf8(text)); }

    using BaseUpdater::sendGet;
    using BaseUpdater::sendPost;
    using BaseUpdater::sendPostText;
    using BaseUpdater::sendStart;
    using BaseUpdater::setAcceptsReplyWithoutDocument;

    std::vector<std::string> calls;
};

// Records the completion of a request nobody else knows.
class Completion : public HttpRequest::Listener {
public:
    void stateChanged(HttpRequest* request) override { complete = request->state() == HttpRequest::Complete; }
    bool complete = false;
};

// Requests go to a real loopback server, but the queue is run by hand and the clock is stepped by
// hand, so a test decides when ticks and completions reach the updater. The server answers on its
// own threads, hence the mutex around the recorded headers.
class BaseUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        httplib::Server& s = server.server();
        s.Get("/reply", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<reply><ok/></reply>", "text/xml");
        });
        s.Post("/reply", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            // One string per request, as type, connection and body. The body comes last so that
            // the first "|" ends the content type.
            headers.push_back(req.get_header_value("Content-Type") + "|" + req.get_header_value("Connection") +
                              "|" + req.body);
            res.set_content("<reply/>", "text/xml");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        s.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        s.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("not xml", "text/plain");
        });
        // The routes are all registered before the server starts, so no request can meet a
        // half-filled table.
        server.start();
    }

    std::wstring url(const std::string& path) { return fromUtf8(server.url(path)); }

    // Runs the queue until the updater has nothing pending.
    bool settle(RecordingUpdater& updater)
    {
        return test::runQueueUntil(queue, [&updater] { return updater.pendingCount() == 0; });
    }

    ManualThreadQueue queue;
    TestClock clock;
    test::LoopbackServer server;
    std::mutex mutex;
    std::vector<std::string> headers;
};

} // namespace

TEST_F(BaseUpdaterTest, TheTimerTicksOnceAnIntervalAndNeverAtZero)
{
    RecordingUpdater idle(0);
    RecordingUpdater timed(5);
    EXPECT_FALSE(idle.hasTimer());
    EXPECT_TRUE(timed.hasTimer());

    // 4.9 and then 0.1 add up to the interval of 5, which puts the first tick at the second step.
    // The full step of 5 after that gives the second.
    clock.step(4.9);
    queue.runUntilIdle();
    EXPECT_TRUE(timed.calls.empty()) << "the first tick comes one interval after construction";
    clock.step(0.1);
    queue.runUntilIdle();
    clock.step(5);
    queue.runUntilIdle();
    EXPECT_EQ(timed.calls, (std::vector<std::string>{"update", "update"}));
    EXPECT_TRUE(idle.calls.empty());

    // The step of 50 would be ten intervals, yet the count stays at two. After startTimer() a
    // single interval is enough for the third tick.
    timed.stop();
    EXPECT_FALSE(timed.hasTimer());
    clock.step(50);
    queue.runUntilIdle();
    EXPECT_EQ(timed.calls.size(), 2u);
    timed.startTimer();
    clock.step(5);
    queue.runUntilIdle();
    EXPECT_EQ(timed.calls.size(), 3u);
}

TEST_F(BaseUpdaterTest, ATickPostedBeforeDestructionDoesNothing)
{
    {
        // The step makes the tick due while the updater lives, but the queue runs only after the
        // scope has destroyed it. The test has no expectation: it passes if running the queue
        // doesn't touch the dead object.
        RecordingUpdater timed(1);
        clock.step(1);
    }
    queue.runUntilIdle();
}

TEST_F(BaseUpdaterTest, RepliesBecomeOneSuccessOrFailure)
{
    const struct {
        // The expected text is the whole record of one request, and its number is the body's
        // length: "<reply><ok/></reply>" has 7 + 5 + 8 = 20 bytes.
        const char* path;
        bool acceptsWithoutDocument;
        const char* call;
    } cases[] = {
        {"/reply", false, "success reply <reply><ok/></reply> 20"},
        {"/reply", true, "success reply <reply><ok/></reply> 20"},
        // The platform stops reading at a status other than 200, so the
        // failure carries whatever page text the request kept: none here.
        {"/missing", false, "failure "},
        {"/missing", true, "failure "},
        {"/empty", false, "failure "},
        {"/empty", true, "success -  0"},
        {"/text", false, "failure not xml"},
        {"/text", true, "success - not xml 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.acceptsWithoutDocument ? " accepting" : ""));
        // A new updater for each row keeps the records apart, and the interval of 0 keeps "update"
        // entries out of them.
        RecordingUpdater updater(0);
        updater.setAcceptsReplyWithoutDocument(c.acceptsWithoutDocument);
        EXPECT_TRUE(updater.sendGet(url(c.path)));
        // The request counts as pending as soon as sendGet() returns. Otherwise settle() could see
        // zero and return before the reply.
        EXPECT_EQ(updater.pendingCount(), 1u);
        ASSERT_TRUE(settle(updater));
        EXPECT_EQ(updater.calls, std::vector<std::string>{c.call});
    }
}

TEST_F(BaseUpdaterTest, ARequestPendingAtStopIsStillDispatched)
{
    RecordingUpdater updater(60);
    const std::vector<char> body{'a', '=', '1'};
    EXPECT_TRUE(updater.sendPost(url("/reply"), L"application/x-www-form-urlencoded", body));
    EXPECT_TRUE(updater.sendPostText(url("/reply"), std::wstring(), L"caf\u00e9"));
    // Stopping takes away the timer only. Both posts stay pending, and settle() still brings their
    // two successes.
    updater.stop();
    EXPECT_FALSE(updater.hasTimer());
    ASSERT_TRUE(settle(updater));
    EXPECT_EQ(updater.calls, (std::vector<std::string>{"success reply <reply/> 8", "success reply <reply/> 8"}));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(headers.size(), 2u);
    // The posts may reach the server in either order. Sorting puts the "application/" entry first,
    // ahead of a type starting with "text/" and also of an empty one, since "|" sorts after the
    // letters.
    std::sort(headers.begin(), headers.end());
    EXPECT_EQ(headers[0], "application/x-www-form-urlencoded|close|a=1");
    // Only the part from the first "|" is compared, so the type sent for the empty argument is
    // left open. The accented letter must arrive as its two UTF-8 bytes.
    EXPECT_EQ(headers[1].substr(headers[1].find('|')), "|close|caf\xc3\xa9");
}

TEST_F(BaseUpdaterTest, CompletionsOfUnknownRequestsAreIgnored)
{
    RecordingUpdater updater(0);
    Completion completion;
    // This request is created outside the updater and has its own listener, so the updater never
    // counted it as pending.
    HttpRequest* stranger = HttpRequest::create(L"GET", url("/reply"));
    ASSERT_TRUE(stranger);
    stranger->setListener(&completion);
    ASSERT_TRUE(stranger->start());
    ASSERT_TRUE(test::runQueueUntil(queue, [&completion] { return completion.complete; }));
    // The finished request is handed over directly, as if the updater were its listener.
    updater.stateChanged(stranger);
    EXPECT_TRUE(updater.calls.empty());
    stranger->release();
    queue.runUntilIdle();
}

TEST_F(BaseUpdaterTest, ARequestThatCannotStartDoesNotWedgeTheUpdater)
{
    RecordingUpdater updater(0);
    // The platform makes a request of any method but starts only the ones
    // it knows.
    EXPECT_FALSE(updater.sendStart(L"BREW", url("/reply")));
    EXPECT_EQ(updater.pendingCount(), 0u);
    EXPECT_EQ(updater.calls, std::vector<std::string>{"failure "});

    // A URL that cannot be requested leaves nothing pending and says nothing.
    EXPECT_FALSE(updater.sendGet(L"gopher://127.0.0.1/"));
    EXPECT_EQ(updater.pendingCount(), 0u);
    // The one entry is still the failure of the "BREW" request above.
    EXPECT_EQ(updater.calls.size(), 1u);

    // The same updater is used again, to show that neither failed start blocks a later request.
    EXPECT_TRUE(updater.sendGet(url("/reply")));
    ASSERT_TRUE(settle(updater));
    EXPECT_EQ(updater.calls.back(), "success reply <reply><ok/></reply> 20");
}

TEST_F(BaseUpdaterTest, DestructionCancelsWhatIsPending)
{
    {
        RecordingUpdater updater(0);
        EXPECT_TRUE(updater.sendGet(url("/reply")));
    }
    // The reply may come in only after the updater is gone, so the queue is given several short
    // waits in which a late completion would surface.
    for (int i = 0; i < 5; ++i) {
        queue.waitForJobs(0.02);
        queue.runUntilIdle();
    }
}

TEST(BaseUpdaterHooks, ViewerHooksAnswerOnlyOnceInstalled)
{
    // The hooks are static and outlive a test. Clearing them first makes the unset case
    // independent of what ran before.
    BaseUpdater::setViewerVisibleHook(BaseUpdater::VisibleHook());
    BaseUpdater::setUpdateOfferHook(BaseUpdater::UpdateOfferHook());
    EXPECT_FALSE(BaseUpdater::isViewerVisible());
    BaseUpdater::offerUpdate(L"2.0", L"http://127.0.0.1/u", L"");

    std::wstring offered;
    BaseUpdater::setViewerVisibleHook([] { return true; });
    BaseUpdater::setUpdateOfferHook([&offered](const std::wstring& version, const std::wstring& link,
                                               const std::wstring& signature) {
        offered = version + L" " + link + L" " + signature;
    });
    EXPECT_TRUE(BaseUpdater::isViewerVisible());
    BaseUpdater::offerUpdate(L"2.0", L"http://127.0.0.1/u", L"sig");
    EXPECT_EQ(offered, L"2.0 http://127.0.0.1/u sig");
    // The offer hook holds a reference to the local string, so it must be removed before the test
    // returns.
    BaseUpdater::setViewerVisibleHook(BaseUpdater::VisibleHook());
    BaseUpdater::setUpdateOfferHook(BaseUpdater::UpdateOfferHook());
}
