#pragma once

// The low-speed window of the test program's transfers: a transfer that
// moves less than a byte a second for this long fails. The network layer
// reads TESVARA_LOW_SPEED_SECONDS once, at the program's first transfer, so
// a test program sets it where its globals are made:
//
//   // Answers held back wait for the test's release, however busy the machine.
//   const bool windowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);
//
// A test that holds an answer back sets a window longer than any test runs,
// instead of racing the default against the machine's speed; one that waits
// for a stalled server to time out sets a short one.

#include <cstdlib>
#include <string>

namespace tesvara::test {

// Seconds: longer than CTest lets any test program run.
constexpr long kLongerThanAnyTest = 3600;

inline bool setLowSpeedWindow(long seconds)
{
    return ::setenv("TESVARA_LOW_SPEED_SECONDS", std::to_string(seconds).c_str(), 1) == 0;
}

} // namespace tesvara::test
