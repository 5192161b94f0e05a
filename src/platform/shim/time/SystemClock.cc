/*
 * Supplies wall time and monotonic time in ticks of 100 ns, from the system or from a test clock
 * moved by hand. While the test clock is active, both readings come from its one tick count, so
 * file times and timers move together. Setting, stepping or clearing it changes the state first
 * and then calls the listeners on the calling thread, so they already read the new time.
 */
#include "platform/shim/time/SystemClock.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tesvara::shim {

namespace {

struct ClockState {
    std::atomic<bool> testActive{false};
    std::atomic<int64_t> testTicks{0};
    std::mutex listenerMutex;
    int nextListenerId = 1;
    std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> listeners;
};

int64_t secondsToTicks(double seconds)
{
    return static_cast<int64_t>(std::llround(seconds * kTicksPerSecond));
}

// Built on first use and never freed, so threads still running at process exit can read it. The
// environment variable gives seconds since 1970; text that does not start with a number, or gives
// an infinite one or NaN, leaves the system clock in use.
ClockState& state()
{
    static ClockState* clock = [] {
        ClockState* s = new ClockState;
        if (const char* start = std::getenv("TESVARA_TEST_CLOCK")) {
            char* end = nullptr;
            double seconds = std::strtod(start, &end);
            if (end != start && std::isfinite(seconds)) {
                s->testTicks = kFileTimeUnixEpoch + secondsToTicks(seconds);
                s->testActive = true;
            }
        }
        return s;
    }();
    return *clock;
}

void notifyListeners()
{
    ClockState& s = state();
    std::vector<std::shared_ptr<std::function<void()>>> calls;
    {
        // The calls are made after the lock is released, so a listener may add or remove
        // listeners; the shared pointers keep each function alive until the round ends.
        std::lock_guard<std::mutex> lock(s.listenerMutex);
        for (auto& entry : s.listeners)
            calls.push_back(entry.second);
    }
    for (auto& call : calls)
        (*call)();
}

int64_t clockTicks(clockid_t id)
{
    timespec now;
    clock_gettime(id, &now);
    // One second and 500 ns give 10000005 ticks.
    return static_cast<int64_t>(now.tv_sec) * kTicksPerSecond + now.tv_nsec / 100;
}

} // namespace

void GetSystemTimeAsFileTime(FILETIME* out)
{
    ClockState& s = state();
    int64_t ticks = s.testActive ? s.testTicks.load() : kFileTimeUnixEpoch + clockTicks(CLOCK_REALTIME);
    out->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
    out->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
}

DWORD GetTickCount()
{
    // Milliseconds cut to 32 bits, so the count wraps to zero about every 49.7 days.
    return static_cast<DWORD>(static_cast<uint64_t>(timerTicks() / 10000));
}

void Sleep(DWORD milliseconds)
{
    // Waits in real time even while the test clock is active.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void setTestClock(double secondsSince1970)
{
    ClockState& s = state();
    // Stored before the flag, so a thread that sees the test clock turn on does not read older
    // ticks.
    s.testTicks = kFileTimeUnixEpoch + secondsToTicks(secondsSince1970);
    s.testActive = true;
    notifyListeners();
}

void stepTestClock(double seconds)
{
    ClockState& s = state();
    // Written this way round so that NaN is refused along with negative steps; a step of zero
    // still notifies the listeners.
    if (!s.testActive || !(seconds >= 0))
        return;
    s.testTicks += secondsToTicks(seconds);
    notifyListeners();
}

void clearTestClock()
{
    state().testActive = false;
    notifyListeners();
}

bool isTestClockActive()
{
    return state().testActive;
}

int64_t timerTicks()
{
    ClockState& s = state();
    return s.testActive ? s.testTicks.load() : clockTicks(CLOCK_MONOTONIC);
}

int timerWaitMilliseconds(int64_t deadlineTicks)
{
    // No real wait brings a test deadline nearer, so the caller must wait for a listener's wake-up
    // instead.
    if (state().testActive)
        return -1;
    int64_t left = deadlineTicks - clockTicks(CLOCK_MONOTONIC);
    if (left <= 0)
        return 0;
    // Rounded up so that the wait does not end short of the deadline: 1 tick left gives 1 ms,
    // 10001 ticks give 2.
    int64_t milliseconds = (left + 9999) / 10000;
    return milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(milliseconds);
}

int addClockListener(const std::function<void()>& listener)
{
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.listenerMutex);
    int id = s.nextListenerId++;
    s.listeners.emplace_back(id, std::make_shared<std::function<void()>>(listener));
    return id;
}

void removeClockListener(int id)
{
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.listenerMutex);
    for (auto it = s.listeners.begin(); it != s.listeners.end(); ++it) {
        if (it->first == id) {
            s.listeners.erase(it);
            return;
        }
    }
}

} // namespace tesvara::shim
