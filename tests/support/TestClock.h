#pragma once

// The test clock, and waits on the manual program queue and on other threads.
//
//   tesvara::ManualThreadQueue queue;   // jobs wait until queue.runUntilIdle()
//   tesvara::test::TestClock clock(1e9); // currentTimeSeconds() == 1e9
//   clock.step(0.5);                     // due timers post their callbacks
//   queue.runUntilIdle();                // ... which run here

#include "core/utils/PlatformServices.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/time/SystemClock.h"

#include <chrono>
#include <functional>

namespace tesvara::test {

// The test clock for the life of the object (seconds since 1970).
class TestClock {
public:
    explicit TestClock(double startSeconds = 1.0e9) { shim::setTestClock(startSeconds); }
    ~TestClock() { shim::clearTestClock(); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    // Returns after the timers due by the new time have fired.
    void step(double seconds) { shim::stepTestClock(seconds); }
    void set(double seconds) { shim::setTestClock(seconds); }
    // The time the program reads: the clock counts in 100-ns ticks, so a sum
    // of steps kept apart in a double would drift from it by the frame count.
    double now() const { return currentTimeSeconds(); }
};

// Polls the condition every millisecond until it holds or a minute of real
// time passes; returns its last value. For waiting on other threads only.
bool waitUntil(const std::function<bool()>& condition);

// Runs the manual program queue, and waits for jobs from other threads,
// until the condition holds or a minute passes; `each` is checked after
// every batch. Returns the condition's last value.
inline bool runQueueUntil(ManualThreadQueue& queue, const std::function<bool()>& condition,
                          const std::function<void()>& each = std::function<void()>())
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        while (queue.pendingCount() > 0) {
            queue.runPending();
            if (each)
                each();
        }
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        queue.waitForJobs(0.01);
    }
}

// Runs the queue until the work handed to other threads (transfers, decodes)
// has ended and reported back: what a test counts is then its own, and no
// report outlives the test's queue.
inline bool finishOutsideWork(ManualThreadQueue& queue)
{
    return runQueueUntil(queue, [] { return shim::outsideWorkCount() == 0; });
}

} // namespace tesvara::test
