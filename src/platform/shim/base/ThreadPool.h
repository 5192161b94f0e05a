#pragma once

// The process's pool of worker threads for short background work items.
//
// Workers are made as items arrive while every worker is busy, up to
// kMaxPoolThreads; later items wait their turn in order. A queued item
// counts as outside work (IdleWait.h) from queueing until it has returned, so
// an idle process has no item waiting or running. The pool is never torn
// down: its workers are detached and wait on it after the program's static
// objects are gone, as the system's pool threads outlive a program's own
// teardown; an item still running when the process exits is cut short.

#include "platform/shim/base/WinTypes.h"

namespace tesvara::shim {

typedef DWORD (*LPTHREAD_START_ROUTINE)(void* context);

// Flags of QueueUserWorkItem; only the default is known.
constexpr DWORD WT_EXECUTEDEFAULT = 0x00000000;

constexpr int kMaxPoolThreads = 16;

// Queues function(context) for a worker thread. FALSE for a null function or
// flags other than the default (nothing is queued then).
BOOL QueueUserWorkItem(LPTHREAD_START_ROUTINE function, void* context, DWORD flags);

// Waits until no item is queued or running; false when that did not happen
// within the time (INFINITE waits for ever). For tests and for a host that
// ends its program; an item that queues another keeps the wait going.
bool waitForWorkItems(DWORD milliseconds);

} // namespace tesvara::shim
