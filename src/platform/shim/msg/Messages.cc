/*
 * Puts the Win32-style calls for messages, timers, painting and key state on top of per-thread
 * queues and a table of windows. Retrieval and waiting work on the calling thread's own queue,
 * while calls that name a window look up its record and act on the queue of the thread that owns
 * it. The waiting loops share one order: drain the wake descriptor, look for work, and only then
 * block. A wake that arrives after the look leaves the descriptor readable, so the wait ends at
 * once instead of missing it.
 */
#include "platform/shim/msg/Messages.h"

#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/ThreadMessageQueue.h"
#include "platform/shim/msg/UserInput.h"
#include "platform/shim/msg/WindowTable.h"
#include "platform/shim/time/SystemClock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace tesvara::shim {

namespace {

// Gives -1, meaning no limit, unless the whole value is a number from 0 to one hour in
// milliseconds: "250" gives 250, "250ms" gives -1. A number too large for long is clamped by
// strtol and then fails the upper bound.
int sendTimeLimitFromEnvironment()
{
    const char* value = std::getenv("TESVARA_SEND_TIME_LIMIT_MS");
    if (!value || !*value)
        return -1;
    char* end = nullptr;
    const long milliseconds = std::strtol(value, &end, 10);
    if (*end || milliseconds < 0 || milliseconds > 3600 * 1000)
        return -1;
    return static_cast<int>(milliseconds);
}

// Read when first needed, so that a program may set the variable early in
// main.
std::atomic<int>& sendTimeLimit()
{
    // Initialised once, even when several threads arrive together; later changes to the
    // environment have no effect.
    static std::atomic<int> limit{sendTimeLimitFromEnvironment()};
    return limit;
}

} // namespace

DWORD GetCurrentThreadId()
{
    // Cached per thread to save a system call on each use; SendMessageW compares it with the
    // queue's thread id.
    thread_local DWORD id = static_cast<DWORD>(::gettid());
    return id;
}

// --- Retrieval and waiting ---------------------------------------------------

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    auto queue = ThreadMessageQueue::current();
    queue->pumpDisplay();
    // Runs even without PM_REMOVE and whatever the filter, so window procedures may run inside a
    // mere look.
    queue->handleIncomingSends();
    return queue->take(message, window, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    // The thread-only filter is a marker value and not a window, so it must skip the IsWindow
    // check. The -1 returned here is non-zero: a caller's loop that only tests for zero does not
    // stop on it.
    if (window && window != threadMessagesOnly() && !IsWindow(window))
        return -1;
    auto queue = ThreadMessageQueue::current();
    for (;;) {
        queue->drainWake();
        queue->pumpDisplay();
        queue->handleIncomingSends();
        if (queue->take(message, window, filterMin, filterMax, true))
            return message->message == WM_QUIT ? FALSE : TRUE;
        std::vector<int> fds = queue->waitFds();
        queue->enterWait(fds, true);
        // The time-out ends the wait when the next timer is due; the next turn then finds it
        // through take.
        pollReadable(fds.data(), static_cast<int>(fds.size()), queue->timerWaitMilliseconds());
        queue->leaveWait();
    }
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message || message->message < WM_KEYFIRST || message->message > WM_KEYLAST)
        return FALSE;
    // Key-up and character messages are in the range too, so they return TRUE without being
    // translated.
    if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN)
        ThreadMessageQueue::current()->translate(*message);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    // Messages posted to a thread carry no window, so the caller's loop has to act on them before
    // dispatching.
    if (!message || !message->hwnd)
        return 0;
    // Must stay a named local: its scope has to last until the window procedure has returned.
    const UserInputScope input(isUserInputMessage(message->message));
    return deliverToWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD)
{
    // Checked before any handle is acquired, so a null later in the array cannot cost the caller
    // an object already taken.
    for (DWORD i = 0; i < count; ++i) {
        if (!handles[i])
            return WAIT_FAILED;
    }
    auto queue = ThreadMessageQueue::current();
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        queue->drainWake();
        // The lowest ready index wins, and returning at once means that at most one object is
        // acquired. With handles 0 and 2 ready, the result is WAIT_OBJECT_0 and handle 2 is left
        // alone.
        for (DWORD i = 0; i < count; ++i) {
            if (handles[i]->tryAcquire())
                return WAIT_OBJECT_0 + i;
        }
        queue->pumpDisplay();
        if (queue->status() & wakeMask)
            return WAIT_OBJECT_0 + count;
        // Timers shorten the wait only if the caller asked for them; otherwise they would wake it
        // for nothing.
        int timeout = (wakeMask & QS_TIMER) ? queue->timerWaitMilliseconds() : -1;
        if (milliseconds != INFINITE) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start).count();
            // Tested after the handles and the queue, so a wait of 0 ms still looks once at both.
            if (spent >= milliseconds)
                return WAIT_TIMEOUT;
            int left = static_cast<int>(milliseconds - spent);
            // The nearer end wins: with 100 ms asked, 30 spent and a timer due in 40, the poll
            // lasts 40; with no timer (-1) it lasts 70.
            if (timeout < 0 || left < timeout)
                timeout = left;
        }
        // Made afresh each turn: the thread may have started to use the display.
        std::vector<int> fds;
        for (DWORD i = 0; i < count; ++i)
            fds.push_back(handles[i]->waitFd());
        for (int fd : queue->waitFds())
            fds.push_back(fd);
        // A zero time-out only looks; it is not a wait.
        const bool blocks = timeout != 0;
        if (blocks)
            queue->enterWait(fds, (wakeMask & QS_TIMER) != 0);
        pollReadable(fds.data(), static_cast<int>(fds.size()), timeout);
        if (blocks)
            queue->leaveWait();
    }
}

// --- Sending and posting -----------------------------------------------------

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{window, message, wParam, lParam, GetTickCount()};
    // Without a window the message goes to the calling thread's own queue.
    if (!window)
        return ThreadMessageQueue::current()->post(m) ? TRUE : FALSE;
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    return record->queue->post(m) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto queue = ThreadMessageQueue::forThread(threadId);
    if (!queue)
        return FALSE;
    return queue->post(MSG{nullptr, message, wParam, lParam, GetTickCount()}) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode)
{
    ThreadMessageQueue::current()->postQuit(exitCode);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return 0;
    // On the window's own thread the procedure is called directly, ahead of anything queued. The
    // local shared pointer keeps the record alive if the procedure destroys the window.
    if (record->queue->threadId() == GetCurrentThreadId())
        return record->proc ? record->proc(window, message, wParam, lParam) : 0;

    auto self = ThreadMessageQueue::current();
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    if (!record->queue->enqueueSend(sent))
        return 0;
    // Read once, so a change of the limit affects later sends and not one already waiting.
    const int limit = sendTimeLimit().load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit < 0 ? 0 : limit);
    bool limited = limit >= 0;
    // While waiting, serve the sends that reach this thread, so that two
    // threads sending to each other both make progress.
    for (;;) {
        self->drainWake();
        self->handleIncomingSends();
        LRESULT result;
        // Tested before the deadline, so a result that came in late is still returned and not
        // dropped.
        if (ThreadMessageQueue::finished(sent, &result))
            return result;
        // Waiting on the receiver counts as idle: the receiver shows whether
        // the process is busy, and the result or an incoming send wakes this.
        if (!limited) {
            self->enterWait(std::vector<int>{self->wakeFd()});
            self->waitForWake();
            self->leaveWait();
            continue;
        }
        // Rounds toward zero, so less than a full millisecond left counts as expired. With a limit
        // of 200 and 50 ms spent, the next wait is at most 150.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left > 0) {
            self->enterWait(std::vector<int>{self->wakeFd()});
            self->waitForWake(static_cast<int>(left));
            self->leaveWait();
            continue;
        }
        // Taking the message back keeps the receiver from handling it after this call has
        // returned, when data its parameters point at may be gone.
        if (record->queue->withdrawSend(sent)) {
            std::fprintf(stderr, "SendMessageW: message 0x%x to a window of thread %u was not taken within %d ms\n",
                         message, record->queue->threadId(), limit);
            return 0;
        }
        // Its handling has begun and may use what the message points at:
        // wait for the end.
        limited = false;
    }
}

int setSendTimeLimit(int milliseconds)
{
    // All negative values are stored as -1, so the returned limit can be passed back later to
    // restore it.
    return sendTimeLimit().exchange(milliseconds < 0 ? -1 : milliseconds);
}

// --- Timers and painting -------------------------------------------------------

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, void*)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return 0;
    if (milliseconds < USER_TIMER_MINIMUM)
        milliseconds = USER_TIMER_MINIMUM;
    // Widened before multiplying, since a large UINT interval times 10000 would overflow 32 bits.
    record->queue->setTimer(window, id, static_cast<int64_t>(milliseconds) * 10000);
    // Zero tells the caller of failure, so a timer with id 0 reports 1.
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    return record->queue->killTimer(window, id) ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND window, const void*, BOOL erase)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    record->queue->invalidate(window, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND window, const void*)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    record->queue->validate(window);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || !paint)
        return nullptr;
    bool erase = false;
    // Done before the erase message is sent, so an InvalidateRect made while erasing is not wiped
    // out and leads to another paint.
    record->queue->validate(window, &erase);
    HDC dc = reinterpret_cast<HDC>(window);
    paint->hdc = dc;
    paint->fErase = FALSE;
    RECT rect = record->rect();
    // Moves the screen rectangle to client coordinates: (100, 50, 400, 250) becomes (0, 0, 300,
    // 200).
    paint->rcPaint = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    if (erase)
        paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

// BeginPaint has already validated the window, so nothing is left to finish here.
BOOL EndPaint(HWND window, const PAINTSTRUCT*)
{
    return IsWindow(window);
}

HDC GetDC(HWND window)
{
    // The context is the window handle under another type, which is how ReleaseDC and WindowFromDC
    // can match it without a table.
    return IsWindow(window) ? reinterpret_cast<HDC>(window) : nullptr;
}

int ReleaseDC(HWND window, HDC dc)
{
    // Without the null test, a null context and a null window would compare equal and report
    // success.
    return dc && reinterpret_cast<HWND>(dc) == window ? 1 : 0;
}

HWND WindowFromDC(HDC dc)
{
    HWND window = reinterpret_cast<HWND>(dc);
    // A context kept after its window is gone gives null.
    return IsWindow(window) ? window : nullptr;
}

// --- Keyboard state -------------------------------------------------------------

SHORT GetKeyState(int virtualKey)
{
    // A negative key would turn into a huge UINT in the cast below.
    if (virtualKey < 0)
        return 0;
    return ThreadMessageQueue::current()->keyState(static_cast<UINT>(virtualKey));
}

} // namespace tesvara::shim
