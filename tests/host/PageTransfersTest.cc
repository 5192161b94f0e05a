// test-labels: platform-browser threads
// A tab's fetches run side by side beside its thread: each ends at its own
// deadline, whatever its server does, and one cancelled, or all of them
// stopped, end at once without a word.
#include "host/PageTransfers.h"

#include "support/SlowFramesServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using tesvara::host::PageFetch;
using tesvara::host::PageTransfers;
using tesvara::test::SlowFramesServer;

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
