#include "platform/shim/msg/ThreadMessageQueue.h"

#include "platform/shim/time/SystemClock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tesvara::shim {

namespace {

struct QueueRegistry {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<ThreadMessageQueue>> queues;
};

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
            QueueRegistry& r = registry();
            std::lock_guard<std::mutex> lock(r.mutex);
            r.queues.erase(queue->threadId());
        }
        queue->shutDown();
    }
};

thread_local QueueHolder holder;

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

void ThreadMessageQueue::wake()
{
    uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void ThreadMessageQueue::drainWake()
{
    uint64_t count;
    while (::read(wakeFd_, &count, sizeof count) == sizeof count) {
    }
}

void ThreadMessageQueue::waitForWake()
{
    pollReadable(&wakeFd_, 1, -1);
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

void ThreadMessageQueue::invalidate(HWND window)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (HWND w : invalid_) {
            if (w == window)
                return;
        }
        invalid_.push_back(window);
    }
    wake();
}

bool ThreadMessageQueue::validate(HWND window)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = invalid_.begin(); it != invalid_.end(); ++it) {
        if (*it == window) {
            invalid_.erase(it);
            return true;
        }
    }
    return false;
}

void ThreadMessageQueue::forgetWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end();)
        it = it->hwnd == window ? timers_.erase(it) : it + 1;
    for (auto it = invalid_.begin(); it != invalid_.end();)
        it = *it == window ? invalid_.erase(it) : it + 1;
}

void ThreadMessageQueue::complete(const std::shared_ptr<SentMessage>& sent, LRESULT result)
{
    {
        std::lock_guard<std::mutex> lock(sent->sender->mutex_);
        sent->result = result;
        sent->done = true;
    }
    sent->sender->wake();
}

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
        complete(sent, deliverToWindow(sent->hwnd, sent->message, sent->wParam, sent->lParam));
    }
}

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
    // Input from a display goes here, between posted messages and WM_QUIT.
    if (quit_) {
        MSG quit = makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0);
        if (matches(quit, filter, filterMin, filterMax)) {
            *out = quit;
            if (remove)
                quit_ = false;
            return true;
        }
    }
    for (HWND window : invalid_) {
        MSG paint = makeMessage(window, WM_PAINT, 0, 0);
        if (matches(paint, filter, filterMin, filterMax)) {
            // Stays until the window validates itself.
            *out = paint;
            return true;
        }
    }
    int64_t now = timerTicks();
    WindowTimer* due = nullptr;
    for (WindowTimer& timer : timers_) {
        if (timer.due <= now && (!due || timer.due < due->due)
            && matches(makeMessage(timer.hwnd, WM_TIMER, timer.id, 0), filter, filterMin, filterMax))
            due = &timer;
    }
    if (due) {
        *out = makeMessage(due->hwnd, WM_TIMER, due->id, 0);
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
    if (!posted_.empty() || quit_)
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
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
    if (timers_.empty())
        return -1;
    int64_t next = timers_.front().due;
    for (const WindowTimer& timer : timers_) {
        if (timer.due < next)
            next = timer.due;
    }
    return shim::timerWaitMilliseconds(next);
}

void ThreadMessageQueue::shutDown()
{
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        alive_ = false;
        pending.swap(incoming_);
        posted_.clear();
        timers_.clear();
        invalid_.clear();
    }
    for (auto& sent : pending)
        complete(sent, 0);
}

} // namespace tesvara::shim
