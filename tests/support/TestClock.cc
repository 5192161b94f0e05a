/*
 * Polls a condition against a steady-clock deadline, which changes to the wall clock do not move.
 */
#include "support/TestClock.h"

#include <thread>

namespace tesvara::test {

bool waitUntil(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        // Past the deadline the condition gets one last test, as it may just have come true.
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace tesvara::test
