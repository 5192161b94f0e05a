// test-labels: platform-module threads failures-shown
#include "platform/shim/base/KernelObject.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/Messages.h"
#include "platform/shim/msg/ThreadMessageQueue.h"
#include "platform/shim/time/SystemClock.h"
#include "support/TestClock.h"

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

const UINT kSendToPeer = WM_APP + 2;
const UINT kHeld = WM_APP + 3;

// A thread with a window and a message loop. Posted kSendToPeer, it sends
// kHeld to another such thread's window and, once answered, stays busy
// outside any message wait until the test lets it go; sent kHeld, its window
// holds the send until the test lets it go.
class WindowThread {
public:
    WindowThread()
    {
        static const UINT registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = &WindowThread::proc;
            windowClass.lpszClassName = L"IdleWaitTest Window";
            return RegisterClassW(&windowClass);
        }();
        (void)registered;
        std::promise<void> made;
        std::future<void> madeSeen = made.get_future();
        thread_ = std::thread([this, &made] {
            window_ = CreateWindowExW(0, L"IdleWaitTest Window", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                      nullptr);
            SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            threadId_ = GetCurrentThreadId();
            made.set_value();
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                if (message.message == kSendToPeer) {
                    SendMessageW(reinterpret_cast<HWND>(message.lParam), kHeld, 0, 0);
                    answered_.set_value();
                    goOn_.get_future().wait();
                    continue;
                }
                DispatchMessageW(&message);
            }
            DestroyWindow(window_);
        });
        madeSeen.wait();
    }
    ~WindowThread()
    {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }

    DWORD threadId() const { return threadId_; }
    void sendTo(const WindowThread& peer)
    {
        PostThreadMessageW(threadId_, kSendToPeer, 0, reinterpret_cast<LPARAM>(peer.window_));
    }
    void waitUntilHolding() { holding_.get_future().wait(); }
    void answer() { release_.set_value(); }
    void waitUntilAnswered() { answered_.get_future().wait(); }
    void goOn() { goOn_.set_value(); }

private:
    static LRESULT proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<WindowThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message != kHeld || !self)
            return DefWindowProcW(window, message, wParam, lParam);
        self->holding_.set_value();
        self->release_.get_future().wait();
        return 1;
    }

    std::thread thread_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    std::promise<void> holding_, release_, answered_, goOn_;
};

// Until the thread is back in a message wait with nothing to wake it.
void waitUntilWaiting(DWORD threadId)
{
    const auto queue = ThreadMessageQueue::forThread(threadId);
    while (queue && !queue->isIdle())
        std::this_thread::yield();
}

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

// A thread whose timer came due is about to run, however long a busy
// machine takes to give it the processor; a wait that does not wake on
// timers stays idle.
TEST(IdleWait, AWaitWithADueTimerIsNotIdleUntilTheThreadRunsIt)
{
    tesvara::test::TestClock clock;
    for (const bool timersWake : {true, false}) {
        SCOPED_TRACE(timersWake ? "a wait for messages and timers" : "a wait for posted messages only");
        std::promise<void> waiting, release;
        std::future<void> waitingSeen = waiting.get_future();
        std::thread waiter([&] {
            const std::shared_ptr<ThreadMessageQueue> queue = ThreadMessageQueue::current();
            queue->setTimer(nullptr, 1, kTicksPerSecond / 10);
            // In its wait as far as the look goes, but held off the processor
            // where its poll would have returned.
            queue->enterWait(std::vector<int>(), timersWake);
            waiting.set_value();
            release.get_future().wait();
            queue->leaveWait();
        });
        waitingSeen.wait();
        EXPECT_TRUE(isProcessIdle()) << "no timer due yet";
        clock.step(0.2);
        EXPECT_EQ(isProcessIdle(), !timersWake);
        release.set_value();
        waiter.join();
    }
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

// A wait for the threads alone lets transfers run on, but not a thread with
// work to do.
TEST(IdleWait, TheThreadsAreIdleWhileOutsideWorkRunsOnButNotWhileOneWorks)
{
    LoopThread loop;
    ASSERT_TRUE(waitForProcessIdle(10000));
    beginOutsideWork();
    EXPECT_FALSE(waitForProcessIdle(20));
    EXPECT_TRUE(waitForThreadsIdle(10000));
    loop.giveWork();
    EXPECT_FALSE(waitForThreadsIdle(50));
    loop.finishWork();
    EXPECT_TRUE(waitForThreadsIdle(10000));
    endOutsideWork();
    EXPECT_TRUE(waitForProcessIdle(10000));
}

TEST(IdleWait, AThreadWokenAfterItWasLookedAtIsNotCalledIdle)
{
    WindowThread one, two;
    // The threads are looked at in the order of their ids.
    WindowThread& sender = one.threadId() < two.threadId() ? one : two;
    WindowThread& receiver = &sender == &one ? two : one;
    ASSERT_TRUE(waitForProcessIdle(10000));

    // The sender waits for its answer, which counts as idle; the receiver
    // holds the send.
    sender.sendTo(receiver);
    receiver.waitUntilHolding();
    waitUntilWaiting(sender.threadId());
    // Right after the look at the waiting sender, the receiver answers and
    // goes back to its wait before it is looked at, and the sender runs on.
    bool answered = false;
    setIdleLookHookForTesting([&](DWORD threadId) {
        if (threadId != sender.threadId() || answered)
            return;
        answered = true;
        receiver.answer();
        sender.waitUntilAnswered();
        waitUntilWaiting(receiver.threadId());
    });
    EXPECT_FALSE(isProcessIdle());
    setIdleLookHookForTesting(nullptr);
    EXPECT_TRUE(answered) << "the sender was looked at while it waited";
    if (!answered) {
        receiver.answer();
        sender.waitUntilAnswered();
    }

    sender.goOn();
    EXPECT_TRUE(waitForProcessIdle(10000));
}
