#include "platform/shim/msg/IdleWait.h"

#include "platform/shim/msg/ThreadMessageQueue.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tesvara::shim {

namespace {

struct IdleState {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned long changes = 0;
    int outsideWork = 0;
};

IdleState& state()
{
    static IdleState* s = new IdleState;
    return *s;
}

// A readable descriptor does not announce itself: waiters look again at
// least this often.
constexpr auto kLookAgain = std::chrono::milliseconds(5);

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

bool isProcessIdle()
{
    if (outsideWorkCount() != 0)
        return false;
    for (const auto& queue : ThreadMessageQueue::othersThanCurrent()) {
        if (!queue->isIdle())
            return false;
    }
    return true;
}

bool waitForProcessIdle(DWORD milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    IdleState& s = state();
    for (;;) {
        unsigned long seen;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            seen = s.changes;
        }
        if (isProcessIdle())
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

} // namespace tesvara::shim
