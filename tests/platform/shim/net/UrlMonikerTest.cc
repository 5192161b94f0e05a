// test-labels: platform-net threads
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/net/Binding.h"
#include "platform/shim/net/JobQueue.h"
#include "platform/shim/net/NetSession.h"
#include "platform/shim/net/UrlMoniker.h"

#include "support/Fixtures.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <fstream>
#include <mutex>
#include <thread>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// The callbacks' thread runs the jobs the network thread posts when the test
// asks, giving up after this long.
constexpr DWORD kPatience = 10000;

// Records every call as a line, and reads data as the request class does.
class Recorder : public BindStatusCallback {
public:
    // Handed to the binding by getBindInfo, so a test that needs other settings fills it before
    // bindToStorage.
    BindInfo info;
    std::string headers;
    bool abortOnRedirect = false;
    bool abortUnless200 = true;

    // What happened, in order. Consecutive data notifications share one "data" entry, so a test
    // can compare the whole list without knowing how many pieces a body came in.
    std::vector<std::string> events;
    std::string body;
    // Bytes added by each onDataAvailable call, one entry per call; unlike events it is not
    // collapsed.
    std::vector<size_t> notificationSizes;
    // Set by onStartBinding and dropped by onStopBinding, so it is null before the start and after
    // the end. A test that needs the binding after the end has to keep its own reference.
    boost::shared_ptr<Binding> binding;
    bool stopped = false;
    bool failed = false;

    void onStartBinding(const boost::shared_ptr<Binding>& b) override { binding = b; }
    bool getBindInfo(BindInfo& out) override
    {
        out = info;
        return true;
    }
    std::string beginningTransaction() override { return headers; }
    // Logs the code before deciding, so a refused response still leaves its "response 404" line
    // ahead of the failed stop.
    BindReply onResponse(int code, const std::string&) override
    {
        events.push_back("response " + std::to_string(code));
        return abortUnless200 && code != 200 ? BindAbort : BindContinue;
    }
    // Redirect reports return before the counter is touched, so transferred holds only the
    // progress of the other reports, which onDataAvailable checks against the body.
    BindReply onProgress(uint64_t progress, uint64_t, BindStatus status, const std::string& text) override
    {
        if (status == BINDSTATUS_REDIRECTING) {
            events.push_back("redirect " + text);
            return abortOnRedirect ? BindAbort : BindContinue;
        }
        transferred = progress;
        return BindContinue;
    }
    BindReply onDataAvailable(unsigned, DataStream& stream) override
    {
        // The growth from here to the end of the read loop is the size of this one notification.
        const size_t before = body.size();
        char buffer[kBindNotificationBytes];
        // Reads until the stream answers something other than ReadOk. The bytes are appended
        // before the result is looked at, so a last read that returns both data and another result
        // loses nothing; got starts at 0 each time round, so a read without data appends nothing.
        for (;;) {
            size_t got = 0;
            const DataStream::ReadResult result = stream.read(buffer, sizeof buffer, got);
            body.append(buffer, got);
            if (result != DataStream::ReadOk)
                break;
        }
        notificationSizes.push_back(body.size() - before);
        // Only a "data" directly after another is left out; a body in 19 pieces still gives one
        // entry.
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        // Holds only if a progress report comes ahead of each data notification and already counts
        // the bytes that notification carries.
        EXPECT_EQ(transferred, body.size());
        return BindContinue;
    }
    void onStopBinding(bool f, const std::string&) override
    {
        events.push_back(f ? "stop failed" : "stop ok");
        stopped = true;
        failed = f;
        // The binding and its callback refer to each other while the transfer runs; letting go
        // here breaks that cycle.
        binding.reset();
    }

private:
    uint64_t transferred = 0;
};

// Makes a body whose bytes depend on their position, so that lost, repeated or reordered pieces
// show up in a comparison. The server and the tests call it with the same size and must get the
// same text.
std::string pattern(size_t size)
{
    std::string text(size, '\0');
    // The first term starts a, h, o, v, c and repeats every 26 bytes. Adding i / 1000 shifts the
    // letters by one per thousand: byte 1000 is 'h', where the first term alone gives 'g'. Without
    // it, bytes moved by a multiple of 26 would look right.
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    return text;
}

class UrlMonikerTest : public ::testing::Test {
protected:
    // Registers the routes the tests bind to, then starts the server, so each route exists before
    // the first request can arrive.
    void SetUp() override
    {
        httplib::Server& s = server.server();
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        s.Get("/big", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(pattern(std::stoul(req.get_param_value("size"))), "application/octet-stream");
        });
        // Counts down through redirects with absolute targets: /hop/2 leads to /hop/1, then
        // /hop/0, which answers "arrived".
        s.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect(server.url("/hop/" + std::to_string(left - 1)));
        });
        // The target has no scheme, host or leading slash, so the client must resolve it against
        // /relative, which gives /hello.
        s.Get("/relative", [](const httplib::Request&, httplib::Response& res) {
            res.status = 301;
            res.set_header("Location", "hello");
        });
        // Redirects to itself without end; only the client's own limit stops it.
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        s.Get("/no-location", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
        // Counts its requests, so a test can tell that a target was never fetched and not merely
        // that no data was reported.
        s.Get("/guarded", [this](const httplib::Request&, httplib::Response& res) {
            ++guardedHits;
            res.set_content("guarded", "text/plain");
        });
        s.Get("/to-guarded", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url("/guarded"));
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        // The pattern is matched against the decoded path, while target is the request line's own
        // text; echoing it shows how the client encoded the URL.
        s.Get(R"(/space .*)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.target, "text/plain");
        });
        server.start();
    }

    // Binds a URL (or, with localFile, a path) and runs the callbacks until
    // the binding stops.
    boost::shared_ptr<Recorder> fetch(const std::string& url, bool localFile = false,
                                      const std::function<void(Recorder&)>& setUp = nullptr)
    {
        // The recorder is configured before the bind, because bindToStorage already calls back
        // into it.
        auto recorder = boost::make_shared<Recorder>();
        if (setUp)
            setUp(*recorder);
        const auto moniker = localFile ? UrlMoniker::createForFile(url) : UrlMoniker::create(url);
        // EXPECT and an early return stand in for ASSERT, which cannot be used in a function that
        // returns a value. The caller then gets a recorder with no events.
        EXPECT_TRUE(moniker) << url;
        if (!moniker)
            return recorder;
        // The poster puts the reports on this fixture's queue; they run on the test's thread,
        // inside runUntil.
        EXPECT_TRUE(moniker->bindToStorage(recorder, JobQueue::posterFor(queue)));
        // Once this returns, the recorder can be read without a lock, as its callbacks run on this
        // same thread.
        EXPECT_TRUE(queue->runUntil([&] { return recorder->stopped; }, kPatience)) << url;
        return recorder;
    }

    test::LoopbackServer server;
    std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
    // Atomic because the server's handler threads increment it while the test's thread reads it.
    std::atomic<int> guardedHits{0};
};

} // namespace

TEST_F(UrlMonikerTest, ResponseThenDataThenStop)
{
    const auto r = fetch(server.url("/hello"));
    EXPECT_EQ(r->events, (std::vector<std::string>{"response 200", "data", "stop ok"}));
    EXPECT_EQ(r->body, "hello");
}

TEST_F(UrlMonikerTest, ATransferIsOutsideWorkUntilItsCallbackHeardTheEnd)
{
    // Starting from zero lets the counts of 1 and 0 below be put down to this transfer alone.
    ASSERT_EQ(outsideWorkCount(), 0);
    auto recorder = boost::make_shared<Recorder>();
    const auto moniker = UrlMoniker::create(server.url("/hello"));
    ASSERT_TRUE(moniker->bindToStorage(recorder, JobQueue::posterFor(queue)));
    // The transfer counts as soon as it is bound, and still does here whatever the network has
    // done, since no job has run yet and so the end cannot have been heard.
    EXPECT_EQ(outsideWorkCount(), 1);
    // Everything but the end has been handed over: still at work.
    ASSERT_TRUE(queue->runUntil([&] { return recorder->events.size() == 2; }, kPatience));
    // The two events are the response and the data; the stop has not run.
    EXPECT_EQ(outsideWorkCount(), 1);
    ASSERT_TRUE(queue->runUntil([&] { return recorder->stopped; }, kPatience));
    EXPECT_EQ(outsideWorkCount(), 0);

    // An aborted one ends as well.
    const auto r = fetch(server.url("/missing"));
    EXPECT_EQ(r->events, (std::vector<std::string>{"response 404", "stop failed"}));
    EXPECT_EQ(outsideWorkCount(), 0);
}

TEST_F(UrlMonikerTest, ATransferWhoseCallbacksQueueWentNoLongerCountsAsOutsideWork)
{
    // Each case lets the callbacks' queue go at another point; none of its
    // reports can be heard after that, the end included.
    const struct {
        const char* what;
        std::string path;
        // Brings the transfer to the point at which the queue is to be dropped.
        std::function<void(JobQueue&, Recorder&)> before;
    } cases[] = {
        {"before any report", "/hello", [](JobQueue&, Recorder&) {}},
        {"holding the end", "/hello",
         [](JobQueue& jobs, Recorder& recorder) {
             // Takes the response and the data but leaves the stop unheard.
             ASSERT_TRUE(jobs.runUntil([&] { return recorder.events.size() == 2; }, kPatience));
             const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
             // Waits, without running anything, until a further job is queued, so that the queue
             // is destroyed with that job still in it.
             while (jobs.pending() == 0 && std::chrono::steady_clock::now() < until)
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             ASSERT_NE(jobs.pending(), 0u);
         }},
        {"after an abort", "/big?size=2000000",
         [](JobQueue& jobs, Recorder& recorder) {
             // At 16 KiB a notification, 2000000 bytes need at least 123 of them, so the first
             // data comes well before the end.
             ASSERT_TRUE(jobs.runUntil([&] { return !recorder.body.empty(); }, kPatience));
             recorder.binding->abort();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(outsideWorkCount(), 0);
        // Each case has its own queue, since the fixture's member would keep a shared one alive.
        auto jobs = std::make_shared<JobQueue>();
        auto recorder = boost::make_shared<Recorder>();
        ASSERT_TRUE(UrlMoniker::create(server.url(c.path))->bindToStorage(recorder, JobQueue::posterFor(jobs)));
        c.before(*jobs, *recorder);
        // Gives up the test's reference to the queue; from here on the recorder can hear nothing.
        jobs.reset();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
        // The count may fall some time after the queue has gone, so it is polled up to the
        // deadline instead of checked once.
        while (outsideWorkCount() != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(outsideWorkCount(), 0);
        // Shows that the work was written off without onStopBinding being called.
        EXPECT_FALSE(recorder->stopped);
        // The callback holds its binding; the binding holds it until its end.
        recorder->binding.reset();
        if (outsideWorkCount() != 0)
            return; // the cases after would count this one's work
    }
}

TEST_F(UrlMonikerTest, NotificationsCarryAtMost16KiB)
{
    // At 16384 bytes each, 300000 bytes need at least 19 notifications, so the limit is really
    // exercised.
    const size_t size = 300000;
    const auto r = fetch(server.url("/big?size=" + std::to_string(size)));
    EXPECT_FALSE(r->failed);
    EXPECT_EQ(r->body, pattern(size));
    // Without an entry the loop below would check nothing and pass.
    ASSERT_FALSE(r->notificationSizes.empty());
    for (size_t n : r->notificationSizes) {
        EXPECT_GT(n, 0u);
        EXPECT_LE(n, kBindNotificationBytes);
    }
}

TEST_F(UrlMonikerTest, EachRedirectTargetIsReportedBeforeTheFinalResponse)
{
    const auto r = fetch(server.url("/hop/2"));
    EXPECT_EQ(r->events, (std::vector<std::string>{"redirect " + server.url("/hop/1"),
                                                   "redirect " + server.url("/hop/0"), "response 200",
                                                   "data", "stop ok"}));
    EXPECT_EQ(r->body, "arrived");

    const auto relative = fetch(server.url("/relative"));
    // The report carries the resolved absolute URL, not the bare "hello" of the header, and the
    // 301 itself is not logged as a response.
    EXPECT_EQ(relative->events.front(), "redirect " + server.url("/hello"));
    EXPECT_EQ(relative->body, "hello");
}

TEST_F(UrlMonikerTest, RedirectsStopAfterTen)
{
    const auto r = fetch(server.url("/loop"));
    // Ten reported redirects and the stop make eleven; the answer that would be the eleventh
    // redirect fails the transfer without being reported.
    ASSERT_EQ(r->events.size(), 11u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(r->events[i], "redirect " + server.url("/loop"));
    EXPECT_EQ(r->events.back(), "stop failed");
}

TEST_F(UrlMonikerTest, RedirectsOutsideHttpAndWithoutTargetFailUnreported)
{
    // The single entry shows that neither the redirect nor its status code reaches the callback
    // before the failure.
    EXPECT_EQ(fetch(server.url("/to-file"))->events, std::vector<std::string>{"stop failed"});
    EXPECT_EQ(fetch(server.url("/no-location"))->events, std::vector<std::string>{"stop failed"});
}

TEST_F(UrlMonikerTest, AbortOnARedirectNeverFetchesItsTarget)
{
    const auto r = fetch(server.url("/to-guarded"), false, [](Recorder& c) { c.abortOnRedirect = true; });
    EXPECT_EQ(r->events, (std::vector<std::string>{"redirect " + server.url("/guarded"), "stop failed"}));
    // The next request on the server proves the aborted one was never made.
    fetch(server.url("/hello"));
    EXPECT_EQ(guardedHits.load(), 0);
}

TEST_F(UrlMonikerTest, AbortedResponseDeliversNothingMore)
{
    const auto r = fetch(server.url("/missing"));
    EXPECT_EQ(r->events, (std::vector<std::string>{"response 404", "stop failed"}));
    // The 404 does have a body, "not here"; none of it may arrive once onResponse has answered
    // BindAbort.
    EXPECT_EQ(r->body, "");
}

TEST_F(UrlMonikerTest, AbortFromTheCallbacksThreadEndsWithOneFailedStop)
{
    auto recorder = boost::make_shared<Recorder>();
    const auto moniker = UrlMoniker::create(server.url("/big?size=2000000"));
    ASSERT_TRUE(moniker->bindToStorage(recorder, JobQueue::posterFor(queue)));
    // No job has run yet, so onStartBinding must have been called from within bindToStorage.
    ASSERT_TRUE(recorder->binding);
    ASSERT_TRUE(queue->runUntil([&] { return !recorder->body.empty(); }, kPatience));
    recorder->binding->abort();
    // A second abort must change nothing; the count at the end would show a second stop.
    recorder->binding->abort();
    ASSERT_TRUE(queue->runUntil([&] { return recorder->stopped; }, kPatience));
    EXPECT_EQ(recorder->events.back(), "stop failed");
    // Taken after the stop was heard; the body must not grow beyond this.
    const size_t received = recorder->body.size();
    // Late notifications already on their way reach nobody.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Runs whatever was still queued, so that a late notification would have its chance to reach
    // the recorder.
    queue->runUntil([&] { return queue->pending() == 0; }, kPatience);
    EXPECT_EQ(recorder->body.size(), received);
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "stop failed"), 1);
}

TEST_F(UrlMonikerTest, SlowReaderPausesTheTransferWithoutLosingBytes)
{
    const size_t size = 12u << 20;
    auto recorder = boost::make_shared<Recorder>();
    const auto moniker = UrlMoniker::create(server.url("/big?size=" + std::to_string(size)));
    ASSERT_TRUE(moniker->bindToStorage(recorder, JobQueue::posterFor(queue)));
    // A reference of the test's own, as the recorder drops its binding at the stop.
    const boost::shared_ptr<Binding> binding = recorder->binding;
    // The queue is not run meanwhile, so nothing is read and the unread bytes pile up until the
    // transfer pauses.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The pause may overshoot its mark by a few pieces already under way: four of 16384 bytes
    // allow 65536 more.
    EXPECT_LE(binding->bytesInFlight(), NetSession::kPauseAtBytes + 4 * kBindNotificationBytes);
    ASSERT_TRUE(queue->runUntil([&] { return recorder->stopped; }, kPatience));
    EXPECT_FALSE(recorder->failed);
    // A plain comparison keeps a failure from printing two strings of 12 MiB.
    EXPECT_TRUE(recorder->body == pattern(size));
}

TEST_F(UrlMonikerTest, UnsafeCharactersAreSentEncoded)
{
    const auto r = fetch(server.url("/space caf\xc3\xa9"));
    // The space becomes %20 and the two UTF-8 bytes of the accented letter become %C3 and %A9,
    // while the slash stays.
    EXPECT_EQ(r->body, "/space%20caf%C3%A9");
}

TEST_F(UrlMonikerTest, OnlyHttpUrlsAndAbsolutePathsCanBeBound)
{
    // Other schemes, http without a host (with and without a port) and the empty string. The file
    // URL is refused too, though createForFile accepts the same file by its path.
    const char* refused[] = {"ftp://127.0.0.1/x", "javascript:alert(1)", "http://", "http://:80/",
                             "mailto:a@b", "", "file:///etc/hostname", "data:text/plain,x"};
    for (const char* url : refused)
        EXPECT_FALSE(UrlMoniker::create(url)) << url;
    // The scheme is matched whatever its case.
    EXPECT_TRUE(UrlMoniker::create("HTTPS://example.com/"));
    EXPECT_FALSE(UrlMoniker::createForFile("relative/path"));
    EXPECT_FALSE(UrlMoniker::createForFile(""));
    // 13 characters of path, a zero byte and 4 more make 18. The explicit length keeps the zero
    // byte in the string; read as a C string it would shrink to the path accepted below.
    EXPECT_FALSE(UrlMoniker::createForFile(std::string("/etc/hostname\0.jpg", 18)));
    EXPECT_TRUE(UrlMoniker::createForFile("/etc/hostname"));
}

TEST_F(UrlMonikerTest, LocalFilesAreDataThenStop)
{
    const std::string path = test::fixturePath("xml/bom.xml");
    const auto r = fetch(path, true);
    // A local file has no response entry, as there is no status code to report.
    EXPECT_EQ(r->events, (std::vector<std::string>{"data", "stop ok"}));
    // Opened in binary so the comparison is with the file's exact bytes.
    std::ifstream in(path, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r->body, expected);
}

TEST_F(UrlMonikerTest, OnlyRegularLocalFilesAreRead)
{
    const test::TempDir scratch;
    const std::string dir = scratch.path();
    const std::string fifo = std::string(dir) + "/pipe";
    // Nobody opens the other end, so a plain blocking open for reading would wait for ever; the
    // binding has to fail instead.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = std::string(dir) + "/big";
    { std::ofstream create(big); }
    // Extends the empty file to one byte over the limit without writing its contents.
    ASSERT_EQ(truncate(big.c_str(), NetSession::kMaxLocalFileBytes + 1), 0);

    // In each of these cases the moniker itself is created, as fetch checks; the refusal comes
    // from the binding, as a failed stop with no data before it.
    EXPECT_EQ(fetch(dir, true)->events, std::vector<std::string>{"stop failed"});
    EXPECT_EQ(fetch(fifo, true)->events, std::vector<std::string>{"stop failed"});
    EXPECT_EQ(fetch(big, true)->events, std::vector<std::string>{"stop failed"});
    EXPECT_EQ(fetch(std::string(dir) + "/missing", true)->events, std::vector<std::string>{"stop failed"});

}
