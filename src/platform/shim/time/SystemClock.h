#pragma once

// The system clock of the stand-in layer, with a test clock in its place
// when a test or the stand-in browser sets one.
//
// The test clock is started by setTestClock or, for whole-program runs, by
// the environment variable TESVARA_TEST_CLOCK (seconds since 1970). While it
// is set, the wall clock, the tick count and every timer (window timers,
// multimedia timers) follow it and move only when it is stepped; a step
// returns after the timers due by then have fired.

#include "platform/shim/base/WinTypes.h"

#include <cstdint>
#include <functional>

namespace tesvara::shim {

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

void GetSystemTimeAsFileTime(FILETIME* out);
// Milliseconds of the timer clock (wraps after 49 days, as the system's does).
DWORD GetTickCount();
// Real time, whatever the clock.
void Sleep(DWORD milliseconds);

// --- Test clock --------------------------------------------------------------
void setTestClock(double secondsSince1970);
// Moves the test clock (which must be set) by a non-negative amount.
void stepTestClock(double seconds);
void clearTestClock();
bool isTestClockActive();

// --- Timer clock --------------------------------------------------------------
// 100-ns ticks: the test clock's file time while it is set, else a monotonic
// clock. Timers compare their deadlines with it.
int64_t timerTicks();
// How long a wait for a timer deadline may block: -1 (until woken) under the
// test clock, else the milliseconds left, rounded up, at least 0.
int timerWaitMilliseconds(int64_t deadlineTicks);

// Called on the stepping thread after every change of the test clock, and when
// it is set or cleared. Returns an id for removeClockListener.
int addClockListener(const std::function<void()>& listener);
void removeClockListener(int id);

} // namespace tesvara::shim
