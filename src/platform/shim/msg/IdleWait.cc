#include "platform/shim/msg/IdleWait.h"

#include "platform/shim/msg/ThreadMessageQueue.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace tesvara::shim {

namespace {

struct IdleState {
    std::mutex mutex;
    std::condition_variable changed;
    // Counts every wake, every entered wait and all outside work begun or
    // ended.
    unsigned long changes = 0;
    int outsideWork = 0;
    std::function<void(DWORD)> lookedAt;
};

IdleState& state()
{
    static IdleState* s = new IdleState;
    return *s;
}

// A readable descriptor does not announce itself: waiters look again at
// least this often.
constexpr auto kLookAgain = std::chrono::milliseconds(5);

unsigned long changeCount()
{
    IdleState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.changes;
}

// One look at each thread in turn, which alone proves nothing: a thread
// found waiting may be woken by one looked at later, which has gone back to
// its wait by then.
bool eachLookedIdle(bool outsideWorkToo)
{
    if (outsideWorkToo && outsideWorkCount() != 0)
        return false;
    std::function<void(DWORD)> lookedAt;
    {
        IdleState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        lookedAt = s.lookedAt;
    }
    for (const auto& queue : ThreadMessageQueue::othersThanCurrent()) {
        if (!queue->isIdle())
            return false;
        if (lookedAt)
            lookedAt(queue->threadId());
    }
    return true;
}

// Idle only when no thread was woken and none entered a wait while the
// threads were looked at, so that the looks saw one moment.
bool idleSince(unsigned long changesBefore, bool outsideWorkToo = true)
{
    return eachLookedIdle(outsideWorkToo) && changeCount() == changesBefore;
}

bool waitForIdle(DWORD milliseconds, bool outsideWorkToo)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    IdleState& s = state();
    for (;;) {
        unsigned long seen;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            seen = s.changes;
        }
        if (idleSince(seen, outsideWorkToo))
            return true;
        auto until = std::chrono::steady_clock::now() + kLookAgain;
        if (milliseconds != INFINITE) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            until = std::min(until, deadline);
        }
        std::unique_lock<std::mutex> lock(s.mutex);
        s.changed.wait_until(lock, until, [&] { return s.changes != seen; });
    }
}

} // namespace

void idleStateChanged()
{
    IdleState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.changes;
    }
    s.changed.notify_all();
}

void beginOutsideWork()
{
    IdleState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.outsideWork;
    // Work that began during a look at the threads spoils it too.
    ++s.changes;
}

void endOutsideWork()
{
    {
        IdleState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        --s.outsideWork;
    }
    idleStateChanged();
}

int outsideWorkCount()
{
    IdleState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.outsideWork;
}

std::string whatKeepsBusy()
{
    std::string words;
    const int outside = outsideWorkCount();
    if (outside != 0)
        words = std::to_string(outside) + (outside == 1 ? " piece" : " pieces") + " of outside work";
    std::string threads;
    int busy = 0;
    for (const auto& queue : ThreadMessageQueue::othersThanCurrent()) {
        if (queue->isIdle())
            continue;
        threads += (busy++ ? ", " : "") + std::to_string(queue->threadId());
    }
    if (busy != 0)
        words += (words.empty() ? "" : "; ") + std::string(busy == 1 ? "thread " : "threads ") + threads + " busy";
    return words;
}

bool isProcessIdle()
{
    return idleSince(changeCount());
}

void setIdleLookHookForTesting(const std::function<void(DWORD)>& lookedAt)
{
    IdleState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lookedAt = lookedAt;
}

bool waitForProcessIdle(DWORD milliseconds)
{
    return waitForIdle(milliseconds, true);
}

bool waitForThreadsIdle(DWORD milliseconds)
{
    return waitForIdle(milliseconds, false);
}

} // namespace tesvara::shim
