/*
 * Gives each thread a queue of posted messages, sends from other threads, input, paint requests
 * and window timers, guarded by the queue's own mutex. Producers add an entry under that mutex and
 * then signal an eventfd, which the owner can wait on together with the display's descriptor. The
 * owner runs sends through handleIncomingSends and picks everything else through take. A send's
 * answer goes back through the sender's queue, whose mutex guards the result. current creates and
 * registers the queue on first use, and a thread-local holder unregisters it and shuts it down
 * when the thread ends.
 */
#include "platform/shim/msg/ThreadMessageQueue.h"

#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/InputEvent.h"
#include "platform/shim/msg/VirtualKeys.h"
#include "platform/shim/msg/WindowTable.h"
#include "platform/shim/time/SystemClock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tesvara::shim {

namespace {

// Finds queues by thread id. The shared pointers let a caller keep using a queue it has looked up
// after the owning thread has ended; post and enqueueSend then return false.
struct QueueRegistry {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<ThreadMessageQueue>> queues;
};

// The registry is allocated once and never deleted, because the clock listener keeps a pointer to
// it and holders of threads that end late still need it.
QueueRegistry& registry()
{
    static QueueRegistry* queues = [] {
        QueueRegistry* r = new QueueRegistry;
        // A step of the test clock may make window timers due: every waiting
        // thread looks again.
        addClockListener([r] {
            std::lock_guard<std::mutex> lock(r->mutex);
            for (auto& entry : r->queues)
                entry.second->wake();
        });
        return r;
    }();
    return *queues;
}

// Ends the thread's queue when the thread ends.
struct QueueHolder {
    std::shared_ptr<ThreadMessageQueue> queue;
    ~QueueHolder()
    {
        if (!queue)
            return;
        {
            // The queue leaves the registry first, so forThread can no longer hand it out, and the
            // registry lock is released before shutDown goes on to lock the senders' queues.
            QueueRegistry& r = registry();
            std::lock_guard<std::mutex> lock(r.mutex);
            r.queues.erase(queue->threadId());
        }
        queue->shutDown();
    }
};

thread_local QueueHolder holder;

// A null filter accepts every window, while threadMessagesOnly() accepts only messages without
// one. The range 0 to 0 means no range limit; otherwise both ends are included.
bool matches(const MSG& message, HWND filter, UINT filterMin, UINT filterMax)
{
    if (filter == threadMessagesOnly()) {
        if (message.hwnd)
            return false;
    } else if (filter && message.hwnd != filter) {
        return false;
    }
    return (filterMin == 0 && filterMax == 0)
        || (message.message >= filterMin && message.message <= filterMax);
}

MSG makeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    return m;
}

} // namespace

ThreadMessageQueue::ThreadMessageQueue(DWORD threadId) : threadId_(threadId)
{
    // Non-blocking mode matters to drainWake, which reads until a read fails and would otherwise
    // hang on an empty counter.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        // Without its descriptor the thread could never wait for a message.
        std::perror("message queue: eventfd");
        std::abort();
    }
}

ThreadMessageQueue::~ThreadMessageQueue()
{
    ::close(wakeFd_);
}

// A thread has no queue until it calls this itself; until then forThread returns null for its id.
std::shared_ptr<ThreadMessageQueue> ThreadMessageQueue::current()
{
    if (!holder.queue) {
        auto queue = std::make_shared<ThreadMessageQueue>(GetCurrentThreadId());
        QueueRegistry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.queues[queue->threadId()] = queue;
        holder.queue = queue;
    }
    return holder.queue;
}

std::shared_ptr<ThreadMessageQueue> ThreadMessageQueue::forThread(DWORD threadId)
{
    QueueRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.queues.find(threadId);
    return it == r.queues.end() ? nullptr : it->second;
}

// Several wakes before the owner drains add up in one counter and leave the descriptor readable
// once. The write precedes idleStateChanged, so an isIdle check made in response sees the thread
// as about to run. Producers call this after releasing mutex_, which isIdle also takes.
void ThreadMessageQueue::wake()
{
    uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    idleStateChanged();
}

// One read resets the counter and the next fails, ending the loop. Drain before looking at the
// lists: draining afterwards could swallow the wake of an entry added in between.
void ThreadMessageQueue::drainWake()
{
    uint64_t count;
    while (::read(wakeFd_, &count, sizeof count) == sizeof count) {
    }
}

// Waits on the wake descriptor alone, so display events do not end this wait; waitFds gives the
// set that includes the display.
void ThreadMessageQueue::waitForWake(int milliseconds)
{
    pollReadable(&wakeFd_, 1, milliseconds);
}

bool ThreadMessageQueue::post(const MSG& message)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!alive_)
            return false;
        posted_.push_back(message);
    }
    wake();
    return true;
}

// Quitting is a flag, not a list entry, so take can hold WM_QUIT back behind posted messages and
// input. A second call before it is taken replaces the exit code.
void ThreadMessageQueue::postQuit(int exitCode)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        quitCode_ = exitCode;
    }
    wake();
}

bool ThreadMessageQueue::enqueueSend(const std::shared_ptr<SentMessage>& sent)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!alive_)
            return false;
        incoming_.push_back(sent);
    }
    wake();
    return true;
}

// True means the send was still queued and will not be delivered. False means handleIncomingSends
// or shutDown has already taken it out, so its completion comes from there.
bool ThreadMessageQueue::withdrawSend(const std::shared_ptr<SentMessage>& sent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find(incoming_.begin(), incoming_.end(), sent);
    if (found == incoming_.end())
        return false;
    incoming_.erase(found);
    return true;
}

// A timer is identified by window and id together. Setting it again replaces the period and
// restarts the countdown: at tick 1000 with a period of 50 it is next due at 1050. The wake lets a
// waiting owner work out its timeout again.
void ThreadMessageQueue::setTimer(HWND window, UINT_PTR id, int64_t periodTicks)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int64_t due = timerTicks() + periodTicks;
        bool found = false;
        for (WindowTimer& timer : timers_) {
            if (timer.hwnd == window && timer.id == id) {
                timer.period = periodTicks;
                timer.due = due;
                found = true;
            }
        }
        if (!found)
            timers_.push_back(WindowTimer{window, id, periodTicks, due});
    }
    wake();
}

bool ThreadMessageQueue::killTimer(HWND window, UINT_PTR id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->hwnd == window && it->id == id) {
            timers_.erase(it);
            return true;
        }
    }
    return false;
}

// Each window has at most one paint request. Once any caller asks for erasing, the request keeps
// it until validated. A repeat returns without a wake, as the first request already gave one.
void ThreadMessageQueue::invalidate(HWND window, bool erase)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (PaintRequest& request : invalid_) {
            if (request.hwnd == window) {
                request.erase = request.erase || erase;
                return;
            }
        }
        invalid_.push_back(PaintRequest{window, erase});
    }
    wake();
}

// Removes the window's paint request and returns whether there was one. Until this happens, take
// keeps offering WM_PAINT for the window.
bool ThreadMessageQueue::validate(HWND window, bool* erase)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = invalid_.begin(); it != invalid_.end(); ++it) {
        if (it->hwnd == window) {
            if (erase)
                *erase = it->erase;
            invalid_.erase(it);
            return true;
        }
    }
    if (erase)
        *erase = false;
    return false;
}

// Only the last entry is compared, so move, move, button, move on one window is kept as move,
// button, move, and the position before the press survives. Input for a queue that has shut down
// is dropped.
void ThreadMessageQueue::postInput(InputMessage&& input)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!alive_)
            return;
        // Like the system, keep only the latest of a run of moves.
        if (input.message.message == WM_MOUSEMOVE && !input_.empty()
            && input_.back().message.message == WM_MOUSEMOVE
            && input_.back().message.hwnd == input.message.hwnd)
            input_.back() = std::move(input);
        else
            input_.push_back(std::move(input));
    }
    wake();
}

// Removes timers, paint requests and input of the window. Posted messages and incoming sends are
// left in their lists.
void ThreadMessageQueue::forgetWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end();)
        it = it->hwnd == window ? timers_.erase(it) : it + 1;
    for (auto it = invalid_.begin(); it != invalid_.end();)
        it = it->hwnd == window ? invalid_.erase(it) : it + 1;
    for (auto it = input_.begin(); it != input_.end();)
        it = it->message.hwnd == window ? input_.erase(it) : it + 1;
}

void ThreadMessageQueue::useDisplay()
{
    if (!usesDisplay_.exchange(true))
        wake(); // a wait in progress starts over with the display's descriptor
}

void ThreadMessageQueue::wakeDisplayUsers()
{
    QueueRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto& entry : r.queues) {
        if (entry.second->usesDisplay())
            entry.second->wake();
    }
}

// The null display's eventFd is -1, so a thread using it waits on its wake descriptor alone.
std::vector<int> ThreadMessageQueue::waitFds()
{
    std::vector<int> fds{wakeFd_};
    if (usesDisplay()) {
        DisplayLayer* display = DisplayLayer::existing();
        if (display && display->eventFd() >= 0)
            fds.push_back(display->eventFd());
    }
    return fds;
}

void ThreadMessageQueue::pumpDisplay()
{
    if (!usesDisplay())
        return;
    if (DisplayLayer* display = DisplayLayer::existing())
        display->pump();
}

// The result is guarded by the sender's mutex, not by that of the queue that handled the send.
// Setting result and done under one lock means finished never sees done without its result. The
// caller must not hold the sender's mutex.
void ThreadMessageQueue::complete(const std::shared_ptr<SentMessage>& sent, LRESULT result)
{
    {
        std::lock_guard<std::mutex> lock(sent->sender->mutex_);
        sent->result = result;
        sent->done = true;
    }
    sent->sender->wake();
}

// The result is copied out in either case, but it is the answer only when this returns true.
bool ThreadMessageQueue::finished(const std::shared_ptr<SentMessage>& sent, LRESULT* result)
{
    std::lock_guard<std::mutex> lock(sent->sender->mutex_);
    *result = sent->result;
    return sent->done;
}

void ThreadMessageQueue::handleIncomingSends()
{
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (incoming_.empty())
                return;
            sent = incoming_.front();
            incoming_.pop_front();
        }
        // Delivery runs with mutex_ released, since a window procedure may post, set timers or
        // invalidate on this same queue, and each of those locks it. Taking the front afresh on
        // each pass also serves sends that arrive meanwhile.
        complete(sent, deliverToWindow(sent->hwnd, sent->message, sent->wParam, sent->lParam));
    }
}

// Looks through the sources in a fixed order: posted messages, input, quit, paint, timers. The
// first match wins, and without remove the queue stays as it was.
bool ThreadMessageQueue::take(MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (matches(*it, filter, filterMin, filterMax)) {
            *out = *it;
            if (remove)
                posted_.erase(it);
            return true;
        }
    }
    for (auto it = input_.begin(); it != input_.end(); ++it) {
        if (matches(it->message, filter, filterMin, filterMax)) {
            *out = it->message;
            if (remove) {
                // Key state changes only when input is removed, so keyState agrees with the
                // messages the thread has taken, not with input still queued.
                applyKeyState(*it);
                input_.erase(it);
            }
            return true;
        }
    }
    if (quit_) {
        // The quit message has no window, so a filter for a particular window leaves it pending.
        MSG quit = makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0);
        if (matches(quit, filter, filterMin, filterMax)) {
            *out = quit;
            if (remove)
                quit_ = false;
            return true;
        }
    }
    // Paint requests come before timers, so a matching window that has not validated itself holds
    // due timers back.
    for (const PaintRequest& request : invalid_) {
        MSG paint = makeMessage(request.hwnd, WM_PAINT, 0, 0);
        if (matches(paint, filter, filterMin, filterMax)) {
            // Stays until the window validates itself.
            *out = paint;
            return true;
        }
    }
    int64_t now = timerTicks();
    WindowTimer* due = nullptr;
    for (WindowTimer& timer : timers_) {
        // Picks the timer that has been due longest: at tick 100, one due at 70 goes before one
        // due at 90. Equal times go to the earlier entry.
        if (timer.due <= now && (!due || timer.due < due->due)
            && matches(makeMessage(timer.hwnd, WM_TIMER, timer.id, 0), filter, filterMin, filterMax))
            due = &timer;
    }
    if (due) {
        *out = makeMessage(due->hwnd, WM_TIMER, due->id, 0);
        // The next due time counts from now, so missed periods collapse into one message. A timer
        // with period 10, due at 100 and taken at 135, is next due at 145.
        if (remove)
            due->due = now + due->period;
        return true;
    }
    return false;
}

DWORD ThreadMessageQueue::status()
{
    std::lock_guard<std::mutex> lock(mutex_);
    DWORD bits = 0;
    if (!incoming_.empty())
        bits |= QS_SENDMESSAGE;
    // A pending quit counts as a posted message, although it is not in the list.
    if (!posted_.empty() || quit_)
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    for (const InputMessage& input : input_) {
        UINT m = input.message.message;
        if (m >= WM_KEYFIRST && m <= WM_KEYLAST)
            bits |= QS_KEY;
        else if (m == WM_MOUSEMOVE)
            bits |= QS_MOUSEMOVE;
        else
            bits |= QS_MOUSEBUTTON;
    }
    if (!invalid_.empty())
        bits |= QS_PAINT;
    int64_t now = timerTicks();
    for (const WindowTimer& timer : timers_) {
        if (timer.due <= now)
            bits |= QS_TIMER;
    }
    return bits;
}

int ThreadMessageQueue::timerWaitMilliseconds()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Without timers the wait has no time limit, shown by -1.
    if (timers_.empty())
        return -1;
    int64_t next = timers_.front().due;
    for (const WindowTimer& timer : timers_) {
        if (timer.due < next)
            next = timer.due;
    }
    // The qualifier picks the namespace function; the bare name would find this member, which
    // takes no argument.
    return shim::timerWaitMilliseconds(next);
}

// Called from take with mutex_ already held, so it must not lock. Modifiers and mouse buttons
// follow the snapshot in stateAfter, which brings them up to date even on a mouse message. In
// keys_, 0x80 means down and 0x01 is the toggle.
void ThreadMessageQueue::applyKeyState(const InputMessage& input)
{
    auto set = [this](UINT key, bool down) {
        if (down)
            keys_[key] |= 0x80;
        else
            keys_[key] &= 0x7F;
    };
    set(VK_SHIFT, input.stateAfter & inputShift);
    set(VK_CONTROL, input.stateAfter & inputControl);
    set(VK_MENU, input.stateAfter & inputAlt);
    set(VK_LBUTTON, input.stateAfter & inputLeftButton);
    set(VK_MBUTTON, input.stateAfter & inputMiddleButton);
    set(VK_RBUTTON, input.stateAfter & inputRightButton);
    UINT m = input.message.message;
    bool isKey = m >= WM_KEYFIRST && m <= WM_KEYLAST;
    if (isKey && input.virtualKey && input.virtualKey < 256) {
        // The toggle flips only on the change from up to down, so auto-repeat leaves it alone. A
        // letter key goes from 0x00 to 0x81 when pressed, to 0x01 when released and to 0x80 at the
        // next press.
        if (input.keyDown && !(keys_[input.virtualKey] & 0x80))
            keys_[input.virtualKey] ^= 0x01;
        set(input.virtualKey, input.keyDown);
    }
    // Recomputed for every input message taken, so text not yet translated is lost once the next
    // one is removed.
    hasPendingText_ = isKey && input.keyDown && !input.text.empty();
    if (hasPendingText_) {
        pendingKey_ = input.message;
        pendingText_ = input.text;
    }
}

SHORT ThreadMessageQueue::keyState(UINT virtualKey)
{
    if (virtualKey >= 256)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    uint8_t key = keys_[virtualKey];
    // The down bit moves to the sign bit, making the result negative while the key is held: 0x81
    // becomes 0x8001.
    return static_cast<SHORT>(((key & 0x80) ? 0x8000 : 0) | (key & 0x01));
}

bool ThreadMessageQueue::translate(const MSG& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the key message whose text is pending qualifies, so all its fields must match. Clearing
    // the flag afterwards makes a second call for the same message return false.
    if (!hasPendingText_ || message.hwnd != pendingKey_.hwnd || message.message != pendingKey_.message
        || message.wParam != pendingKey_.wParam || message.lParam != pendingKey_.lParam
        || message.time != pendingKey_.time)
        return false;
    hasPendingText_ = false;
    UINT charMessage = message.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Going backwards while pushing to the front keeps the text in order and ahead of messages
    // already posted: for "ab", b goes in first and a then lands before it.
    for (auto it = pendingText_.rbegin(); it != pendingText_.rend(); ++it) {
        posted_.push_front(makeMessage(message.hwnd, charMessage, static_cast<WPARAM>(static_cast<uint32_t>(*it)),
                                       message.lParam));
    }
    return true;
}

void ThreadMessageQueue::shutDown()
{
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        alive_ = false;
        // Setting alive_ and emptying the list under one lock means no send can slip in afterwards
        // and go unanswered.
        pending.swap(incoming_);
        posted_.clear();
        input_.clear();
        timers_.clear();
        invalid_.clear();
    }
    // Unhandled sends are answered with 0 so their senders do not wait for a thread that is gone.
    // This runs after unlocking because complete takes the sender's mutex.
    for (auto& sent : pending)
        complete(sent, 0);
}

} // namespace tesvara::shim

namespace tesvara::shim {

// Records what the thread is about to wait for, so isIdle can judge it from another thread. The
// notice follows the unlock because isIdle takes the same mutex.
void ThreadMessageQueue::enterWait(const std::vector<int>& fds, bool timersWake)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = true;
        waitingOnTimers_ = timersWake;
        waitingOn_ = fds;
    }
    idleStateChanged();
}

void ThreadMessageQueue::leaveWait()
{
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = false;
    waitingOnTimers_ = false;
    waitingOn_.clear();
}

bool ThreadMessageQueue::isIdle()
{
    std::vector<pollfd> polls;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!waiting_)
            return false;
        // A due timer ends the wait as a readable descriptor does, though a
        // busy machine may run the thread much later: it is about to run.
        if (waitingOnTimers_) {
            const int64_t now = timerTicks();
            for (const WindowTimer& timer : timers_)
                if (timer.due <= now)
                    return false;
        }
        // The descriptors are copied so that poll can run without the lock while leaveWait clears
        // the list.
        for (int fd : waitingOn_)
            polls.push_back(pollfd{fd, POLLIN, 0});
    }
    // A readable descriptor wakes the thread at once: it is not idle, only
    // about to run. Reading nothing, the look leaves the descriptors as they are.
    int ready;
    do
        ready = ::poll(polls.data(), polls.size(), 0);
    while (ready < 0 && errno == EINTR);
    // A failed poll counts as not idle, just as a readable descriptor does.
    return ready == 0;
}

// The returned pointers keep the queues usable after the registry lock is released, even if their
// threads end meanwhile. The calling thread does not get a queue through this.
std::vector<std::shared_ptr<ThreadMessageQueue>> ThreadMessageQueue::othersThanCurrent()
{
    const DWORD self = GetCurrentThreadId();
    std::vector<std::shared_ptr<ThreadMessageQueue>> others;
    QueueRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto& entry : r.queues) {
        if (entry.first != self)
            others.push_back(entry.second);
    }
    return others;
}

} // namespace tesvara::shim
