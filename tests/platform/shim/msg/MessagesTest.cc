// test-labels: platform-core threads
#include "platform/shim/msg/InputEvent.h"
#include "platform/shim/msg/Messages.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara::shim;
using tesvara::test::TestClock;

namespace {

// Drives the window message layer through its public calls: retrieval order and filters, sends
// between threads, timers, window creation and destruction, events, hit testing and the cursor.
// Most tests make their windows with makeWindow and pass a WindowLog; loggingProc appends what it
// handles to that log, so a test can compare what came out of the queue with what reached the
// procedure. A window belongs to the thread that created it, so tests with several threads create
// windows on the owning thread and hand the handles over through promises. Timer tests hold a
// TestClock and move time by stepping it.
const UINT kProbe = WM_APP + 10;

// Holds entries in the order the procedure handled them. The window keeps a bare pointer to the
// log, so the log has to outlive the messages the window handles. There is no lock: the procedure
// runs on the owning thread, and tests read the entries there or after joining it.
struct WindowLog {
    std::vector<std::string> entries;
};

// Application messages print as their distance from WM_APP, so WM_APP + 3 with wParam 0 becomes
// "message 3/0". A system message without its own case would wrap around in the unsigned
// subtraction and print as a huge number.
std::string name(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_PAINT: return "paint";
    case WM_TIMER: return "timer " + std::to_string(wParam);
    case WM_QUIT: return "quit";
    default: return "message " + std::to_string(message - WM_APP) + "/" + std::to_string(wParam);
    }
}

LRESULT loggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The log pointer arrives as the last argument of CreateWindowExW and is parked in the
    // window's user data, where later messages find it. WM_CREATE itself returns here and so never
    // appears in a log.
    if (message == WM_CREATE) {
        auto create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    // Null until WM_CREATE has stored the pointer, and for windows created without a log; such
    // messages go unrecorded.
    auto log = reinterpret_cast<WindowLog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Tearing a window down sends it these two messages; leaving them out keeps the entries to
    // what a test provoked.
    if (log && message != WM_DESTROY && message != WM_NCDESTROY)
        log->entries.push_back("proc " + name(message, wParam));
    if (message == WM_APP + 99)
        return -1;
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClassOnce(const wchar_t* className, WNDPROC proc)
{
    // The result of RegisterClassW is dropped, because makeWindow comes through here for each
    // window and the name is taken from the second call on. Callers must therefore pair a class
    // name with one procedure.
    WNDCLASSW windowClass = {0, proc, nullptr, className};
    RegisterClassW(&windowClass);
}

HWND makeWindow(WindowLog* log, HWND parent = nullptr)
{
    registerClassOnce(L"LoggingWindow", loggingProc);
    // The class was registered as "LoggingWindow"; creating it in lower case relies on class names
    // being compared without regard to case.
    return CreateWindowExW(0, L"loggingwindow", L"", 0, 0, 0, 0, 0, parent, nullptr, nullptr, log);
}

// True once the calling thread's queue holds what the mask names.
bool queueHolds(DWORD mask)
{
    // With no handles to wait for, WAIT_OBJECT_0 + 0 stands for input. The zero timeout makes this
    // a poll, and MWMO_INPUTAVAILABLE counts messages that an earlier call has already looked at.
    // Nothing is taken from the queue.
    return MsgWaitForMultipleObjectsEx(0, nullptr, 0, mask, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

} // namespace

TEST(Messages, RetrievalOrderIsSentPostedQuitPaintTimer)
{
    TestClock clock(1.0e9);
    WindowLog log;
    HWND window = makeWindow(&log);
    ASSERT_TRUE(window);
    SetTimer(window, 7, 10, nullptr);
    // Steps 20 ms past a 10 ms timer, so WM_TIMER is due before the other work is even queued and
    // still has to come out last.
    clock.step(0.02);
    InvalidateRect(window, nullptr, TRUE);
    PostQuitMessage(3);
    PostMessageW(window, WM_APP + 1, 0, 0);
    PostMessageW(window, WM_APP + 2, 0, 0);
    // SendMessageW blocks this thread until the test's thread handles the message, which happens
    // inside PeekMessageW below. Joining before the loop would hang.
    std::thread sender([window] { SendMessageW(window, WM_APP + 3, 0, 0); });
    // Without this wait the send could arrive after the posted messages had been retrieved, and
    // the expected order would depend on thread timing.
    ASSERT_TRUE(tesvara::test::waitUntil([] { return queueHolds(QS_SENDMESSAGE); }));

    std::vector<std::string> retrieved;
    MSG message;
    // A sent message goes straight to the procedure during the call and is not returned, so
    // "message 3/0" shows up in the log but not in retrieved. PeekMessageW also returns true for
    // WM_QUIT, so the loop runs on past it.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        retrieved.push_back(name(message.message, message.wParam));
        DispatchMessageW(&message);
        if (message.message == WM_TIMER)
            break;
    }
    sender.join();
    EXPECT_EQ(retrieved, (std::vector<std::string>{"message 1/0", "message 2/0", "quit", "paint", "timer 7"}));
    // "quit" is missing here because WM_QUIT has no window to be dispatched to.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"proc message 3/0", "proc message 1/0", "proc message 2/0",
                                                     "proc paint", "proc timer 7"}));
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "paint was validated, timer re-armed";
    DestroyWindow(window);
}

TEST(Messages, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage)
{
    WindowLog log;
    HWND first = makeWindow(&log);
    HWND second = makeWindow(&log);
    PostMessageW(first, WM_APP + 1, 1, 0);
    PostMessageW(second, WM_APP + 2, 2, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 3, 3, 0);
    MSG message;
    // Looks past the older message for the first window and leaves the second window's message
    // queued, so that the range filter below can still find it.
    ASSERT_TRUE(PeekMessageW(&message, second, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.wParam, 2u);
    // Picks the message posted to the thread itself, which has no window, although two window
    // messages are older.
    ASSERT_TRUE(PeekMessageW(&message, threadMessagesOnly(), 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
    // A range of one value passes over WM_APP + 1, which is still at the head of the queue.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_APP + 2, WM_APP + 2, PM_REMOVE));
    EXPECT_EQ(message.wParam, 2u);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(first);
    DestroyWindow(second);
}

namespace {

// Each is written by its pump thread before that thread fulfils its promise, and read elsewhere
// after the test has taken both futures. That order is what makes the plain globals usable across
// threads.
HWND windowA = nullptr, windowB = nullptr;

LRESULT pingPongProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam counts the hops. Sent 0, A sends 1 to B, B sends 2 back to A, and A answers 7; B
    // returns 7 + 1 = 8 and A returns 8 + 1 = 9.
    if (message == kProbe) {
        // A asks B, which asks A back while A waits for B.
        if (window == windowA && wParam == 0)
            return SendMessageW(windowB, kProbe, 1, 0) + 1;
        if (window == windowB)
            return SendMessageW(windowA, kProbe, 2, 0) + 1;
        return 7;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Makes a window and pumps its thread's messages until WM_QUIT.
void pumpThread(HWND* window, std::promise<DWORD>* ready)
{
    registerClassOnce(L"PingPong", pingPongProc);
    *window = CreateWindowExW(0, L"PingPong", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // Comes after the window is created, so whoever gets the id may use the window handle at once.
    ready->set_value(GetCurrentThreadId());
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; comparing with > 0 ends the loop on
    // both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    // Has to happen on this thread, as only the owner can destroy a window. The global keeps the
    // old handle, which the test uses to probe a window that is gone.
    DestroyWindow(*window);
}

} // namespace

TEST(Messages, CrossThreadSendsServeIncomingSendsWhileWaiting)
{
    std::promise<DWORD> readyA, readyB;
    std::thread threadA(pumpThread, &windowA, &readyA);
    std::thread threadB(pumpThread, &windowB, &readyB);
    DWORD idA = readyA.get_future().get();
    DWORD idB = readyB.get_future().get();
    EXPECT_EQ(GetWindowThreadProcessId(windowA, nullptr), idA);
    // A is blocked in its own send when B's question reaches it. If waiting threads did not serve
    // incoming sends, both would wait for each other and this call would not return.
    EXPECT_EQ(SendMessageW(windowA, kProbe, 0, 0), 9);
    // PostQuitMessage would end the calling thread's loop, so the quit is posted to each pump
    // thread by id.
    PostThreadMessageW(idA, WM_QUIT, 0, 0);
    PostThreadMessageW(idB, WM_QUIT, 0, 0);
    threadA.join();
    threadB.join();
    EXPECT_FALSE(IsWindow(windowA));
    EXPECT_EQ(SendMessageW(windowA, kProbe, 0, 0), 0) << "a send to a window that is gone";
    EXPECT_FALSE(PostMessageW(windowA, kProbe, 0, 0));
    EXPECT_FALSE(PostThreadMessageW(idA, kProbe, 0, 0)) << "the thread's queue ended with it";
}

TEST(Messages, SendToAThreadThatEndsWithoutAnsweringReturnsZero)
{
    std::promise<HWND> made;
    std::thread owner([&] {
        WindowLog log;
        made.set_value(makeWindow(&log));
        // Ends as soon as the send is queued, without handling it.
        tesvara::test::waitUntil([] { return queueHolds(QS_SENDMESSAGE); });
    });
    HWND window = made.get_future().get();
    // The owner merely polls for the send, which does not deliver it, and then returns. The end of
    // the thread has to release the blocked sender with 0.
    EXPECT_EQ(SendMessageW(window, kProbe, 0, 0), 0);
    owner.join();
}

TEST(Messages, UnderATimeLimitASendItsThreadNeverTakesIsTakenBackUnhandled)
{
    // The previous limit is kept and put back at the end, so that later tests run under the limit
    // they expect.
    const int before = setSendTimeLimit(50);
    std::promise<HWND> made;
    std::promise<void> sendReturned;
    // Declared outside the owner's lambda so the entries can be read after that thread has ended.
    WindowLog log;
    std::thread owner([&] {
        made.set_value(makeWindow(&log));
        // Blocked outside any message wait, as a thread stuck in a deadlock.
        sendReturned.get_future().wait();
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    });
    HWND window = made.get_future().get();
    // The owner is stuck on sendReturned until this call is back, so the return can only come from
    // the time limit.
    EXPECT_EQ(SendMessageW(window, kProbe, 7, 0), 0);
    // Lets the owner pump its queue now that the sender has given up; a message still queued would
    // be delivered there and logged.
    sendReturned.set_value();
    owner.join();
    // What the message pointed at may be gone: it never reaches the window.
    EXPECT_EQ(log.entries, std::vector<std::string>{});
    setSendTimeLimit(before);
}

TEST(Messages, WindowTimersHaveATenMillisecondMinimumAndFollowTheTestClock)
{
    TestClock clock(1.0e9);
    WindowLog log;
    HWND window = makeWindow(&log);
    // Asks for 1 ms and gets 10 ms: nothing is due at 9 ms, and the next 1 ms step makes it due.
    SetTimer(window, 3, 1, nullptr);
    MSG message;
    clock.step(0.009);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    clock.step(0.001);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.wParam, 3u);
    // Five periods pass in one step, yet they collapse into a single WM_TIMER instead of five.
    clock.step(0.05);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "one WM_TIMER however late";
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    KillTimer(window, 3);
    clock.step(1.0);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(window);
}

TEST(Messages, StepOfTheTestClockWakesAThreadWaitingForItsTimer)
{
    TestClock clock(1.0e9);
    std::promise<void> armed;
    std::atomic<bool> gotTimer{false};
    std::thread waiter([&] {
        WindowLog log;
        HWND window = makeWindow(&log);
        SetTimer(window, 1, 100, nullptr);
        // Signalled after SetTimer, because the timer counts from the clock's time when it is set.
        // Were the clock stepped first, the 100 ms would start afterwards and the thread would
        // wait forever.
        armed.set_value();
        MSG message;
        GetMessageW(&message, nullptr, 0, 0);
        gotTimer = message.message == WM_TIMER;
        DestroyWindow(window);
    });
    armed.get_future().wait();
    // The waiter may or may not have reached GetMessageW by now; the timer is due in both cases.
    clock.step(0.1);
    waiter.join();
    EXPECT_TRUE(gotTimer);
}

TEST(Messages, CreationMessagesAndDestructionOfChildren)
{
    WindowLog log;
    HWND parent = makeWindow(&log);
    // Made with style 0 rather than WS_CHILD, yet GetParent must name the parent and destroying
    // the parent must take this window along.
    HWND child = makeWindow(&log, parent);
    ASSERT_TRUE(child);
    EXPECT_EQ(GetParent(child), parent);
    // The user data is already set, which shows that WM_CREATE ran before CreateWindowExW
    // returned.
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&log));
    EXPECT_FALSE(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));

    // Starts as TRUE so that a FALSE below can only have come from the call.
    BOOL fromOtherThread = TRUE;
    std::thread([&] { fromOtherThread = DestroyWindow(parent); }).join();
    EXPECT_FALSE(fromOtherThread) << "only the owning thread destroys a window";
    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
}

TEST(Messages, EventsAndWaitingOnHandlesAndInput)
{
    // The first flag chooses manual reset, the second the initial state: this one starts unset and
    // is reset by a successful wait.
    HANDLE autoReset = CreateEventW(false, false);
    HANDLE manual = CreateEventW(true, true);
    ASSERT_TRUE(autoReset && manual);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    SetEvent(autoReset);
    // Setting an event that is already set does not add up, so two sets satisfy one wait.
    SetEvent(autoReset);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT) << "one wait resets it";
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    // Otherwise this event, at index 0, would answer the waits below ahead of the other one.
    ResetEvent(manual);

    HANDLE handles[] = {manual, autoReset};
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, handles, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_TIMEOUT);
    std::thread setter([&] { SetEvent(autoReset); });
    // The result is WAIT_OBJECT_0 plus the index of the handle, here 1. The wait also resets the
    // event, which leaves it unset for the next wait.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
              WAIT_OBJECT_0 + 1);
    setter.join();
    // Read here because inside the poster the call would give that thread's own id.
    DWORD self = GetCurrentThreadId();
    std::thread poster([self] { PostThreadMessageW(self, kProbe, 0, 0); });
    // Input is reported as the index one past the last handle: with two handles, WAIT_OBJECT_0 +
    // 2.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
              WAIT_OBJECT_0 + 2);
    poster.join();
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    CloseHandle(autoReset);
    CloseHandle(manual);
}

TEST(CursorAndPoints, WindowUnderAPointIsTheInnermostShownOne)
{
    WindowLog log;
    registerClassOnce(L"LoggingWindow", loggingProc);
    HWND outer = CreateWindowExW(0, L"LoggingWindow", L"", 0, 1000, 2000, 200, 200, nullptr, nullptr, nullptr, &log);
    // Window rectangles are on the screen, children's too.
    HWND child = CreateWindowExW(0, L"LoggingWindow", L"", WS_CHILD, 1050, 2050, 50, 50, outer, nullptr, nullptr,
                                 &log);
    // Covers the same rectangle as outer but is never shown, so it must not be found in outer's
    // place.
    HWND hidden = CreateWindowExW(0, L"LoggingWindow", L"", 0, 1000, 2000, 200, 200, nullptr, nullptr, nullptr, &log);
    ShowWindow(outer, SW_SHOWNA);
    ShowWindow(child, SW_SHOWNA);

    EXPECT_EQ(child, WindowFromPoint(POINT{1060, 2060}));
    EXPECT_EQ(outer, WindowFromPoint(POINT{1010, 2010}));
    EXPECT_EQ(nullptr, WindowFromPoint(POINT{1200, 2010})); // right edge is outside
    ShowWindow(child, SW_HIDE);
    EXPECT_EQ(outer, WindowFromPoint(POINT{1060, 2060}));
    ShowWindow(child, SW_SHOWNA);
    ShowWindow(outer, SW_HIDE);
    EXPECT_EQ(nullptr, WindowFromPoint(POINT{1060, 2060})); // a shown child of a hidden window

    POINT point{1, 2};
    // Adds the window's screen origin: 1050 + 1 and 2050 + 2. It works although outer is hidden at
    // this point.
    EXPECT_TRUE(ClientToScreen(child, &point));
    EXPECT_EQ(1051, point.x);
    EXPECT_EQ(2052, point.y);
    DestroyWindow(hidden);
    DestroyWindow(outer);
    // The child went with outer, so its handle no longer converts anything.
    EXPECT_FALSE(ClientToScreen(child, &point));
}

TEST(CursorAndPoints, CursorIsWhereItWasPutOrMovedLast)
{
    POINT cursor{0, 0};
    SetCursorPos(321, 654);
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(321, cursor.x);
    EXPECT_EQ(654, cursor.y);

    InputEvent motion;
    motion.type = InputEvent::motion;
    motion.screenX = 12;
    motion.screenY = 34;
    // Routed motion moves the same cursor position that SetCursorPos sets; whichever came last is
    // what GetCursorPos reports.
    routeInput(motion);
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(12, cursor.x);
    EXPECT_EQ(34, cursor.y);
    EXPECT_FALSE(GetCursorPos(nullptr));
}
