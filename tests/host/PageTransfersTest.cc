// test-labels: platform-browser threads
// A tab's fetches run side by side beside its thread, as many at once as a
// browser runs, the rest waiting their turn: each ends at its own deadline,
// whatever its server does (a name that never resolves included), and one
// cancelled, or all of them stopped, end at once without a word.
#include "host/PageTransfers.h"
#include "platform/shim/net/LoopbackHosts.h"

#include "support/ChildProcess.h"
#include "support/HangingLookup.h"
#include "support/HoldingPort.h"
#include "support/SlowFramesServer.h"
#include "support/TempDir.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using tesvara::host::PageFetch;
using tesvara::host::PageTransfers;
using tesvara::test::HoldingPort;
using tesvara::test::SlowFramesServer;
using tesvara::test::waitUntil;

namespace {

typedef std::chrono::steady_clock Clock;

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// What the transfers told, by the name of each fetch.
class Told {
public:
    PageTransfers::Done doneOf(const std::string& name)
    {
        return [this, name](PageFetch::Result& result) {
            std::lock_guard<std::mutex> lock(mutex_);
            told_.emplace_back(name, result.loaded ? std::string() : result.reason);
            outOfTime_.push_back(result.outOfTime);
            changed_.notify_all();
        };
    }
    // Waits, within the time, until this many were told.
    bool waitFor(size_t count, double seconds)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return told_.size() >= count; });
    }
    std::vector<std::pair<std::string, std::string>> told()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return told_;
    }
    std::vector<bool> outOfTime()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return outOfTime_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, std::string>> told_;
    std::vector<bool> outOfTime_;
};

} // namespace

TEST(PageTransfers, FetchesRunSideBySideAndEachEndsAtItsOwnDeadline)
{
    // Servers that never answer and trickle: only the deadlines end these.
    using Frame = SlowFramesServer::Frame;
    SlowFramesServer server({Frame::Silent, Frame::Trickling, Frame::Missing});
    Told told;
    PageTransfers transfers;
    const auto now = Clock::now();
    const Clock::time_point deadlines[3] = {now + std::chrono::seconds(6), now + std::chrono::seconds(3),
                                            now + std::chrono::hours(1)};
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(0u, transfers.start(wide(server.frameUrl(i + 1)), deadlines[i], told.doneOf(server.frameUrl(i + 1))));
    // None waits for another.
    ASSERT_TRUE(server.waitUntilAllAskedFor(60));
    ASSERT_TRUE(told.waitFor(3, 60));
    auto all = told.told();
    // The missing page as soon as its answer comes; the trickling one at its
    // deadline, and the silent one at its later deadline.
    const auto missing = std::find(all.begin(), all.end(),
                                   std::make_pair(server.frameUrl(3), std::string("the server answered 404 (Not Found)")));
    ASSERT_NE(all.end(), missing);
    const bool missingOutOfTime = told.outOfTime()[missing - all.begin()];
    EXPECT_FALSE(missingOutOfTime);
    all.erase(missing);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {server.frameUrl(2), "no answer from the server (timed out)"},
        {server.frameUrl(1), "no answer from the server (timed out)"},
    };
    EXPECT_EQ(expected, all);
    const std::vector<bool> outOfTime = told.outOfTime();
    EXPECT_EQ(2, std::count(outOfTime.begin(), outOfTime.end(), true));
}

TEST(PageTransfers, ACancelledFetchAndAStopEndAtOnceAndTellNothing)
{
    SlowFramesServer server(false);
    Told told;
    PageTransfers transfers;
    const auto now = Clock::now();
    // Cancelled at once, long before its deadline, which comes before the
    // next one's.
    const Clock::time_point deadlines[3] = {now + std::chrono::seconds(5), now + std::chrono::seconds(6),
                                            now + std::chrono::hours(1)};
    transfers.cancel(transfers.start(wide(server.frameUrl(1)), deadlines[0], told.doneOf(server.frameUrl(1))));
    for (int i = 1; i < 3; ++i)
        EXPECT_NE(0u, transfers.start(wide(server.frameUrl(i + 1)), deadlines[i], told.doneOf(server.frameUrl(i + 1))));
    // The cancelled fetch's deadline came first, yet only the next is told.
    ASSERT_TRUE(told.waitFor(1, 60));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{server.frameUrl(2), "no answer from the server (timed out)"}}),
              told.told());

    const auto stopping = Clock::now();
    transfers.stop();
    // The fetch left has an hour to go: a stop that waited for it, or for
    // its server, would take that long.
    EXPECT_LT(Clock::now() - stopping, std::chrono::minutes(1));
    EXPECT_EQ(0u, transfers.start(L"about:blank", now, told.doneOf("about:blank")));
    EXPECT_EQ(1u, told.told().size());
    // Nothing was asked again.
    std::vector<std::string> asked = server.asked();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked.end(), std::adjacent_find(asked.begin(), asked.end()));
}

// Fetches past those a browser runs at once wait their turn: at most
// kMostPerHost to one server and kMostRunning in all. One whose deadline
// passes while it waits is told so and never reaches its server; a place
// that frees goes to the next in turn.
TEST(PageTransfers, AFewFetchesRunPerServerAndInAllAndTheRestWaitTheirTurnWithinTheirDeadline)
{
    HoldingPort full, second, third, fourth;
    Told told;
    PageTransfers transfers;
    const auto hour = Clock::now() + std::chrono::hours(1);
    std::vector<unsigned> holding;
    for (size_t i = 0; i < PageTransfers::kMostPerHost; ++i)
        holding.push_back(transfers.start(wide(full.url("/held-" + std::to_string(i))), hour, told.doneOf("held")));
    const int behind = 10;
    for (int i = 0; i < behind; ++i)
        transfers.start(wide(full.url("/behind-" + std::to_string(i))), Clock::now() + std::chrono::seconds(3),
                        told.doneOf("behind"));
    // Twelve more elsewhere, two past the fetches run in all.
    for (HoldingPort* port : {&second, &third, &fourth}) {
        for (int i = 0; i < 4; ++i)
            transfers.start(wide(port->url("/beside-" + std::to_string(i))), hour, told.doneOf("beside"));
    }
    static_assert(PageTransfers::kMostRunning == 16 && PageTransfers::kMostPerHost == 6, "the counts below");
    ASSERT_TRUE(waitUntil([&] {
        return full.connections() == 6 && second.connections() == 4 && third.connections() == 4
               && fourth.connections() == 2;
    })) << full.connections() << " " << second.connections() << " " << third.connections() << " "
        << fourth.connections();

    // Those behind the full server are told at their deadline, unstarted.
    ASSERT_TRUE(told.waitFor(behind, 60));
    const auto all = told.told();
    const std::vector<std::pair<std::string, std::string>> expected(
        behind, {"behind", "its turn to be fetched did not come in time"});
    EXPECT_EQ(expected, all);
    EXPECT_EQ(std::vector<bool>(behind, true), told.outOfTime());
    EXPECT_EQ(6, full.connections());
    EXPECT_EQ(2, fourth.connections());
    EXPECT_EQ(PageTransfers::kMostRunning, transfers.mostRunningForTesting());

    // A place that frees goes to the next in turn.
    transfers.cancel(holding.front());
    ASSERT_TRUE(waitUntil([&] { return fourth.connections() == 3; }));
    EXPECT_EQ(6, full.connections());
    EXPECT_EQ(PageTransfers::kMostRunning, transfers.runningForTesting());
}

// A stop among thousands of fetches (a page that frames itself, fresh pages
// framing more) ends them at once: the transfers' thread has ended when it
// returns, and nothing reaches a server after it.
TEST(PageTransfers, AStopAmongThousandsOfFetchesEndsThemAtOnce)
{
    HoldingPort port;
    Told told;
    PageTransfers transfers;
    const auto hour = Clock::now() + std::chrono::hours(1);
    for (int i = 0; i < 3000; ++i)
        ASSERT_NE(0u, transfers.start(wide(port.url("/" + std::to_string(i))), hour, told.doneOf("framed")));
    ASSERT_TRUE(waitUntil([&] { return port.connections() == static_cast<int>(PageTransfers::kMostPerHost); }));

    const auto stopping = Clock::now();
    transfers.stop();
    // Their deadline is an hour away: a stop that waited for them, or for the
    // thread, would take that long.
    EXPECT_LT(Clock::now() - stopping, std::chrono::minutes(1));
    EXPECT_TRUE(transfers.endedForTesting());
    EXPECT_EQ(static_cast<int>(PageTransfers::kMostPerHost), port.connections());
    EXPECT_TRUE(told.told().empty());
}

// A fetch driven by one long pass of the library (a page loaded there and
// then) ends inside that pass once it is abandoned, whatever its server
// does: silent, or trickling a byte at a time.
TEST(PageTransfers, AnAbandonedFetchEndsInsideThePassThatDrivesIt)
{
    using Frame = SlowFramesServer::Frame;
    SlowFramesServer server({Frame::Silent, Frame::Trickling});
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n == 1 ? "silent" : "trickling");
        std::atomic<bool> abandoned{false};
        PageFetch fetch(wide(server.frameUrl(n)), Clock::now() + std::chrono::hours(1), &abandoned);
        ASSERT_TRUE(fetch.transfer());
        std::thread abandon([&] {
            server.waitUntilAskedFor("/frame-" + std::to_string(n) + ".html");
            abandoned = true;
        });
        const auto began = Clock::now();
        const CURLcode code = curl_easy_perform(fetch.transfer());
        abandon.join();
        fetch.finish(code);
        EXPECT_LT(Clock::now() - began, std::chrono::minutes(1));
        EXPECT_FALSE(fetch.result().loaded);
        EXPECT_EQ("abandoned", fetch.result().reason);
    }
}

namespace {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

// With name lookups that never end for names under ".hang.test": a fetch
// there is told at its deadline, a fetch started after it is told as if it
// were not, and a stop while lookups still hang finds the transfers' thread
// ended. One line a finding: "NAME told after SECONDS: REASON".
TESVARA_CHILD_MAIN(FetchesBesideHangingLookups)
{
    tesvara::shim::LoopbackHosts::clear();
    tesvara::test::LoopbackServer server;
    server.server().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>here</p>", "text/html");
    });
    server.start();
    Told told;
    PageTransfers transfers;
    const auto began = Clock::now();
    transfers.start(L"http://frame.hang.test/", began + std::chrono::seconds(2), told.doneOf("hanging"));
    if (!told.waitFor(1, 60))
        return 2;
    std::printf("hanging told after %.1f: %s%s\n", secondsSince(began), told.told()[0].second.c_str(),
                told.outOfTime()[0] ? " (out of time)" : "");
    const auto beside = Clock::now();
    transfers.start(wide(server.url("/page.html")), beside + std::chrono::hours(1), told.doneOf("beside"));
    if (!told.waitFor(2, 60))
        return 3;
    const std::string besideReason = told.told()[1].second;
    std::printf("beside told after %.1f: %s\n", secondsSince(beside),
                besideReason.empty() ? "loaded" : besideReason.c_str());
    transfers.start(L"http://other.hang.test/", beside + std::chrono::hours(1), told.doneOf("other"));
    const std::string lookups = std::getenv("TESVARA_LOOKUPS_FILE");
    const bool bothHang = waitUntil([&] {
        std::ifstream in(lookups);
        std::string line;
        int count = 0;
        while (std::getline(in, line))
            ++count;
        return count == 2;
    });
    if (!bothHang)
        return 4;
    const auto stopping = Clock::now();
    transfers.stop();
    std::printf("stopped after %.1f: %s\n", secondsSince(stopping),
                transfers.endedForTesting() ? "ended" : "still running");
    std::fflush(stdout);
    return 0;
}

TEST(PageTransfers, ALookupThatNeverEndsCostsOnlyItsOwnFetchWithinItsDeadline)
{
    tesvara::test::TempDir dir;
    std::string output;
    ASSERT_EQ(0, tesvara::test::runChild("FetchesBesideHangingLookups",
                                         tesvara::test::hangingLookupEnvironment(dir.file("lookups")), &output))
        << output;
    std::istringstream lines(output);
    std::string hanging, beside, stopped;
    std::getline(lines, hanging);
    std::getline(lines, beside);
    std::getline(lines, stopped);
    double seconds = 0;
    char reason[200] = {};
    // Its two seconds, and a generous margin: never the lookup's end.
    ASSERT_EQ(2, std::sscanf(hanging.c_str(), "hanging told after %lf: %199[^\n]", &seconds, reason)) << output;
    EXPECT_LT(seconds, 2 + 8.0) << output;
    EXPECT_EQ(std::string("no answer from the server (timed out) (out of time)"), reason) << output;
    ASSERT_EQ(1, std::sscanf(beside.c_str(), "beside told after %lf:", &seconds)) << output;
    EXPECT_EQ(" loaded", beside.substr(beside.find(':') + 1)) << output;
    ASSERT_EQ(1, std::sscanf(stopped.c_str(), "stopped after %lf:", &seconds)) << output;
    EXPECT_EQ(" ended", stopped.substr(stopped.find(':') + 1)) << output;
}
