#pragma once

// Serving the calling thread's window messages while a test waits for
// something that arrives through them (X input, clipboard requests).

#include "platform/shim/msg/Messages.h"

#include <chrono>
#include <functional>
#include <thread>

namespace tesvara::test {

// Dispatches messages until the condition holds or the time is up; whether
// it held.
inline bool pumpMessagesUntil(const std::function<bool()>& condition, int seconds = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        shim::MSG message;
        while (shim::PeekMessageW(&message, nullptr, 0, 0, shim::PM_REMOVE)) {
            shim::TranslateMessage(&message);
            shim::DispatchMessageW(&message);
        }
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

} // namespace tesvara::test
