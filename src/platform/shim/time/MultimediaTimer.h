#pragma once

// Multimedia timers: one timer thread over a heap of deadlines. Callbacks run
// on that thread; under the test clock they run when a step reaches them,
// before the step returns.

#include "platform/shim/base/WinTypes.h"

namespace tesvara::shim {

typedef UINT MMRESULT;
typedef void (*LPTIMECALLBACK)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT TIMERR_NOCANDO = 97;

constexpr UINT TIME_ONESHOT = 0;
constexpr UINT TIME_PERIODIC = 1;
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x100;

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);
// The resolution is fixed; these only check their argument.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// First call after `delay` milliseconds (at least 1), then every `delay`
// milliseconds for a periodic timer. Returns the timer id, 0 on failure.
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// With TIME_KILL_SYNCHRONOUS given at creation, waits for a callback of the
// timer that runs on another thread. TIMERR_NOCANDO for an unknown id (also a
// one-shot timer that has fired).
MMRESULT timeKillEvent(UINT timerId);

} // namespace tesvara::shim
