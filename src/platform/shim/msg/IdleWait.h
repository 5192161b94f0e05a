#pragma once

// Waiting until the process has nothing left to do, as a browser or a test
// driver waits for a program to finish handling its input before it looks
// at the screen.
//
// The process is idle when every other thread that has a message queue is
// blocked in a message wait (GetMessageW, MsgWaitForMultipleObjectsEx) with
// nothing that would wake it, and no piece of outside work (a transfer of
// the network thread) is still on its way to the thread it reports to. A
// thread that computes or waits outside the stand-in layer's waits is not
// seen; a driver that needs a settled picture therefore also compares
// snapshots.

#include "platform/shim/base/WinTypes.h"

#include <functional>
#include <string>

namespace tesvara::shim {

// True as soon as the process is idle; false when it is not within the time
// (INFINITE waits for ever). Never counts the calling thread.
bool waitForProcessIdle(DWORD milliseconds);
// The same, but outside work still on its way does not count: every thread
// has handled what it was given (a page it was told of, a press), while
// transfers it started may still run, as a user sees a program that
// answers while it loads.
bool waitForThreadsIdle(DWORD milliseconds);
// Whether the process is idle right now.
bool isProcessIdle();

// Outside work that will end in a message or job for some thread: counted
// from its start until its last report has been handled.
void beginOutsideWork();
void endOutsideWork();
int outsideWorkCount();

// What keeps the process from being idle now, in words for a person: the
// outside work counted and the threads not found idle ("2 pieces of outside
// work; threads 4711, 4712 busy"); empty when nothing does.
std::string whatKeepsBusy();

// A thread entered a wait, a thread or handle was woken, or some outside
// work ended: idle waiters look again, and a look at the threads that spans
// such a change does not count.
void idleStateChanged();

// Called with each thread's id after its queue was found idle, between the
// looks at the threads; empty to stop.
void setIdleLookHookForTesting(const std::function<void(DWORD)>& lookedAt);

} // namespace tesvara::shim
