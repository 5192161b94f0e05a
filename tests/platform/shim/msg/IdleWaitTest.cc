// test-labels: platform-module threads
#include "platform/shim/base/KernelObject.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/Messages.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace tesvara::shim;

namespace {

const UINT kWork = WM_APP + 1;

// A thread with a message loop; each kWork message keeps it busy until the
// test lets it go on.
class LoopThread {
public:
    LoopThread()
    {
        std::promise<DWORD> id;
        std::future<DWORD> started = id.get_future();
        thread_ = std::thread([this, &id] {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
            id.set_value(GetCurrentThreadId());
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                if (message.message == kWork)
                    release_.get_future().wait();
            }
        });
        threadId_ = started.get();
    }
    ~LoopThread()
    {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }

    void giveWork() { PostThreadMessageW(threadId_, kWork, 0, 0); }
    void finishWork() { release_.set_value(); }

private:
    std::thread thread_;
    DWORD threadId_ = 0;
    std::promise<void> release_;
};

} // namespace

TEST(IdleWait, ALoopWaitingForMessagesIsIdleAndOneWithWorkIsNot)
{
    // The waiting thread's own queue does not count.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);

    LoopThread loop;
    EXPECT_TRUE(waitForProcessIdle(10000));

    // From the post on, the thread is either about to wake or busy.
    loop.giveWork();
    EXPECT_FALSE(isProcessIdle());
    EXPECT_FALSE(waitForProcessIdle(50));

    loop.finishWork();
    EXPECT_TRUE(waitForProcessIdle(10000));
}

TEST(IdleWait, ASignalledHandleOfAMessageWaitIsNotIdle)
{
    HANDLE event = CreateEventW(false, false);
    ASSERT_TRUE(event);
    std::promise<void> hasQueue, woke, release;
    std::future<void> queueSeen = hasQueue.get_future(), wokeSeen = woke.get_future();
    std::thread waiter([&] {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        hasQueue.set_value();
        MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_ALLINPUT, 0);
        woke.set_value();
        release.get_future().wait();
    });
    // From here the thread counts; it is idle once it waits.
    queueSeen.wait();
    EXPECT_TRUE(waitForProcessIdle(10000));

    SetEvent(event);
    EXPECT_FALSE(isProcessIdle());
    wokeSeen.wait();
    EXPECT_FALSE(isProcessIdle());

    release.set_value();
    waiter.join();
    // The thread has ended and its queue with it.
    EXPECT_TRUE(waitForProcessIdle(10000));
    CloseHandle(event);
}

TEST(IdleWait, OutsideWorkKeepsTheProcessBusyUntilItEnds)
{
    LoopThread loop;
    ASSERT_TRUE(waitForProcessIdle(10000));
    beginOutsideWork();
    EXPECT_FALSE(waitForProcessIdle(20));
    std::thread ender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        endOutsideWork();
    });
    EXPECT_TRUE(waitForProcessIdle(10000));
    ender.join();
    EXPECT_EQ(outsideWorkCount(), 0);
}
