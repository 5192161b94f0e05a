// test-labels: platform-core threads
#include "platform/ie/ThreadQueueIE.h"
#include "platform/shim/msg/Messages.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>


#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tesvara;
using tesvara::test::waitUntil;

namespace {

// Runs a job on the program's thread and waits for it.
void runOnProgramThread(const std::function<void()>& work)
{
    std::promise<void> done;
    // The captures by reference rely on the wait below, which keeps the caller's frame in place
    // until the job has run. Never call this from a job: the program's thread would wait for work
    // that only it can do. The work must not throw either, or set_value is skipped.
    ThreadQueue::getInstance()->post([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

// Holds the program's thread inside a job until release(), so that the test
// can fill the job list while the loop is busy.
class ProgramThreadBlocker {
public:
    ProgramThreadBlocker()
    {
        std::shared_future<void> release = release_.get_future().share();
        // The job holds its own copy of the shared future, so after the release it no longer
        // touches the blocker, which may be gone by then.
        ThreadQueue::getInstance()->post([this, release] {
            started_.set_value();
            release.wait();
        });
        // Once this returns the loop is inside the job, and whatever is posted next piles up
        // behind it.
        started_.get_future().wait();
    }
    ~ProgramThreadBlocker() { release(); }
    void release()
    {
        // A test may release early and the destructor releases again; setting a promise twice
        // would throw.
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
    }

private:
    std::promise<void> started_;
    std::promise<void> release_;
    bool released_ = false;
};

ThreadQueueIE* queue()
{
    return ThreadQueueIE::getInstance();
}

} // namespace

// Runs first, so that these calls are the ones that create the instance.
TEST(ThreadQueueIE, ConcurrentFirstCallsMakeOneInstanceAndOneThread)
{
    const int threads = 8;
    std::atomic<int> ready{0};
    std::vector<ThreadQueue*> seen(threads, nullptr);
    std::vector<std::thread> callers;
    for (int i = 0; i < threads; ++i) {
        callers.emplace_back([&, i] {
            ++ready;
            // Spinning until all eight threads have arrived makes their first getInstance calls
            // overlap as closely as possible.
            while (ready < threads) {
            }
            seen[i] = ThreadQueue::getInstance();
        });
    }
    for (auto& caller : callers)
        caller.join();
    for (ThreadQueue* instance : seen)
        EXPECT_EQ(instance, seen[0]);
    EXPECT_EQ(seen[0], queue());
    EXPECT_EQ(ThreadQueueIE::threadsStarted(), 1);
}

TEST(ThreadQueueIE, JobsFromEachThreadRunInPostingOrder)
{
    const int posters = 4, jobsEach = 300;
    std::vector<std::vector<int>> seen(posters); // touched on the program's thread only
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < jobsEach; ++i)
                queue()->post([&seen, p, i] { seen[p].push_back(i); });
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::vector<std::vector<int>> copy;
    // Posted after the joins, this job runs behind all 4 * 300 = 1200 others, and copying on the
    // program's thread needs no lock.
    runOnProgramThread([&] { copy = seen; });
    for (int p = 0; p < posters; ++p) {
        ASSERT_EQ(copy[p].size(), static_cast<size_t>(jobsEach));
        for (int i = 0; i < jobsEach; ++i)
            EXPECT_EQ(copy[p][i], i);
    }
}

TEST(ThreadQueueIE, JobPostedByARunningJobRunsAfterTheRestOfTheBatch)
{
    std::vector<std::pair<char, unsigned long>> runs; // (job, pass), program's thread only
    {
        // Blocking the loop puts A and B in the list together, so that one pass takes both; C is
        // posted only while A runs and has to wait for a later pass.
        ProgramThreadBlocker blocker;
        queue()->post([&] {
            runs.emplace_back('A', queue()->passCount());
            queue()->post([&] { runs.emplace_back('C', queue()->passCount()); });
        });
        queue()->post([&] { runs.emplace_back('B', queue()->passCount()); });
    }
    std::vector<std::pair<char, unsigned long>> copy;
    // The copying job can enter the list before A has posted C and then run ahead of it, so one
    // look may find fewer than three runs.
    waitUntil([&] {
        runOnProgramThread([&] { copy = runs; });
        return copy.size() == 3;
    });
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[0].first, 'A');
    EXPECT_EQ(copy[1].first, 'B');
    EXPECT_EQ(copy[2].first, 'C');
    EXPECT_EQ(copy[0].second, copy[1].second);
    EXPECT_GT(copy[2].second, copy[1].second);
}

TEST(ThreadQueueIE, BurstOfPostsSetsTheQueueEventOnceAndRunsInOnePass)
{
    std::vector<unsigned long> passes; // program's thread only
    unsigned long setsBefore, setsAfter;
    {
        ProgramThreadBlocker blocker;
        // Read after the blocker's job has started, so that the set caused by that job is not
        // counted with the burst.
        setsBefore = queue()->queueEventSets();
        for (int i = 0; i < 20; ++i)
            queue()->post([&] { passes.push_back(queue()->passCount()); });
        setsAfter = queue()->queueEventSets();
    }
    EXPECT_EQ(setsAfter, setsBefore + 1);
    std::vector<unsigned long> copy;
    runOnProgramThread([&] { copy = passes; });
    ASSERT_EQ(copy.size(), 20u);
    for (unsigned long pass : copy)
        EXPECT_EQ(pass, copy[0]);
}

TEST(ThreadQueueIE, IsQueueThreadOnlyOnTheProgramThread)
{
    EXPECT_FALSE(queue()->isQueueThread());
    // Starts with the value the test does not expect, so a call that never wrote it would show.
    bool onOtherThread = true;
    std::thread([&] { onOtherThread = queue()->isQueueThread(); }).join();
    EXPECT_FALSE(onOtherThread);
    bool inJob = false;
    runOnProgramThread([&] { inJob = queue()->isQueueThread(); });
    EXPECT_TRUE(inJob);
}

TEST(ThreadQueueIE, WakeWithAnEmptyListMakesOnePass)
{
    unsigned long first = 0, second = 0;
    runOnProgramThread([&] { first = queue()->passCount(); });
    // A job sees the count before its own pass is added. If first is 7, the count becomes 8 when
    // that pass ends and 9 after the wake, and the last job still reads 9.
    ASSERT_TRUE(waitUntil([&] { return queue()->passCount() == first + 1; }));
    queue()->wake();
    ASSERT_TRUE(waitUntil([&] { return queue()->passCount() == first + 2; }));
    runOnProgramThread([&] { second = queue()->passCount(); });
    EXPECT_EQ(second, first + 2);
}

namespace {

// A window procedure is a plain function without captures, so it reaches the test's local objects
// through these pointers.
std::vector<std::string>* messageLog = nullptr; // program's thread only
std::promise<void>* lastMessageSeen = nullptr;

shim::LRESULT recordingProc(shim::HWND window, shim::UINT message, shim::WPARAM wParam, shim::LPARAM lParam)
{
    if (message == shim::WM_APP + 1 || message == shim::WM_APP + 2) {
        messageLog->push_back("message " + std::to_string(message - shim::WM_APP));
        if (message == shim::WM_APP + 2)
            lastMessageSeen->set_value();
        return 0;
    }
    return shim::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

TEST(ThreadQueueIE, OneWindowMessageThenAllPendingJobsPerPass)
{
    std::vector<std::string> log;
    std::promise<void> seen;
    messageLog = &log;
    lastMessageSeen = &seen;
    shim::HWND window = nullptr;
    // Window messages go to the thread that created the window, so it has to be created, and later
    // destroyed, on the program's thread.
    runOnProgramThread([&] {
        shim::WNDCLASSW windowClass = {0, recordingProc, nullptr, L"QueueTestWindow"};
        shim::RegisterClassW(&windowClass);
        window = shim::CreateWindowExW(0, L"QueueTestWindow", L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                       nullptr, nullptr);
    });
    ASSERT_TRUE(window);
    {
        // Both messages and the job must be pending before the loop goes on, or the order would
        // depend on timing.
        ProgramThreadBlocker blocker;
        shim::PostMessageW(window, shim::WM_APP + 1, 0, 0);
        shim::PostMessageW(window, shim::WM_APP + 2, 0, 0);
        queue()->post([&] { log.push_back("job"); });
    }
    seen.get_future().wait();
    std::vector<std::string> copy;
    runOnProgramThread([&] {
        copy = log;
        shim::DestroyWindow(window);
    });
    // A loop that emptied the message queue first would log "message 2" ahead of "job".
    EXPECT_EQ(copy, (std::vector<std::string>{"message 1", "job", "message 2"}));
}

TEST(ThreadQueueIE, EmptyJobIsIgnoredAndSetsNothing)
{
    // Lets the loop work through earlier posts before the count is read.
    runOnProgramThread([] {});
    unsigned long sets = queue()->queueEventSets();
    queue()->post(Job());
    EXPECT_EQ(queue()->queueEventSets(), sets);
    bool ran = false;
    runOnProgramThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(ThreadQueueIE, ThrowingJobIsReportedAndTheBatchGoesOn)
{
    bool after = false;
    testing::internal::CaptureStderr();
    {
        ProgramThreadBlocker blocker;
        queue()->post([] { throw std::runtime_error("disk on fire"); });
        queue()->post([&] { after = true; });
    }
    bool seen = false;
    runOnProgramThread([&] { seen = after; });
    // Both jobs have run by now, because the copying job was posted behind them, so the report is
    // already in the captured text.
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(seen);
    EXPECT_NE(errors.find("disk on fire"), std::string::npos);
}
