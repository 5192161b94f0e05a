// test-labels: platform-module threads
// The worker pool: items run off the queueing thread with their context,
// blocking items do not hold up others, and the process counts as busy until
// every item has returned.
#include "platform/shim/base/LastError.h"
#include "platform/shim/base/ThreadPool.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/Messages.h"

#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// Items that wait at a gate until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::set<std::thread::id> threads;

    static DWORD item(void* context)
    {
        Gate& gate = *static_cast<Gate*>(context);
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.threads.insert(std::this_thread::get_id());
        ++gate.started;
        gate.opened.wait(lock, [&gate] { return gate.open; });
        ++gate.finished;
        return 0;
    }

    void letGo()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

LRESULT countingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        return static_cast<LRESULT>(wParam) + 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

struct SendJob {
    HWND window;
    std::atomic<LRESULT> answer{0};

    static DWORD item(void* context)
    {
        SendJob& job = *static_cast<SendJob*>(context);
        job.answer = SendMessageW(job.window, WM_APP, 41, 0);
        return 0;
    }
};

} // namespace

TEST(ThreadPool, BlockedItemsEachHaveAWorkerAndTheProcessIsBusyUntilTheyReturn)
{
    Gate gate;
    for (int i = 0; i < kMaxPoolThreads; ++i)
        ASSERT_TRUE(QueueUserWorkItem(&Gate::item, &gate, WT_EXECUTEDEFAULT));
    // All of them run at once, none on this thread.
    ASSERT_TRUE(test::waitUntil([&] { return gate.started == kMaxPoolThreads; }));
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        EXPECT_EQ(gate.threads.size(), static_cast<size_t>(kMaxPoolThreads));
        EXPECT_EQ(gate.threads.count(std::this_thread::get_id()), 0u);
    }
    // One more waits for a free worker.
    ASSERT_TRUE(QueueUserWorkItem(&Gate::item, &gate, WT_EXECUTEDEFAULT));
    EXPECT_FALSE(isProcessIdle());
    EXPECT_FALSE(waitForWorkItems(0));

    gate.letGo();
    EXPECT_TRUE(waitForWorkItems(INFINITE));
    EXPECT_EQ(gate.finished, kMaxPoolThreads + 1);
    EXPECT_TRUE(waitForProcessIdle(10000));
}

TEST(ThreadPool, AnItemThatSentAMessageLeavesTheProcessIdleAfterwards)
{
    WNDCLASSW windowClass = {0, countingProc, nullptr, L"PoolTarget"};
    RegisterClassW(&windowClass);
    // The window's thread serves the item's send while it waits.
    HWND window = CreateWindowExW(0, L"PoolTarget", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SendJob job;
    job.window = window;
    ASSERT_TRUE(QueueUserWorkItem(&SendJob::item, &job, WT_EXECUTEDEFAULT));
    ASSERT_TRUE(test::waitUntil([&] {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // handles incoming sends
        return job.answer == 42;
    }));
    EXPECT_TRUE(waitForWorkItems(INFINITE));
    // The worker now has a message queue of its own, and waits idle.
    EXPECT_TRUE(waitForProcessIdle(10000));
    DestroyWindow(window);
}

TEST(ThreadPool, RefusesAMissingFunctionAndUnknownFlags)
{
    Gate gate;
    gate.letGo();
    SetLastError(0);
    EXPECT_FALSE(QueueUserWorkItem(nullptr, &gate, WT_EXECUTEDEFAULT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(QueueUserWorkItem(&Gate::item, &gate, 0x10));
    EXPECT_TRUE(waitForWorkItems(INFINITE));
    EXPECT_EQ(gate.started, 0);
}
