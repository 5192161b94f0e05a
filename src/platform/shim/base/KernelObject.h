#pragma once

// Waitable objects of the stand-in layer. Each is backed by a file
// descriptor that poll reports readable while the object is signalled, so
// one poll can wait on objects, a thread's message queue and later the
// display connection together.

#include "platform/shim/base/WinTypes.h"

namespace tesvara::shim {

class KernelObject {
public:
    virtual ~KernelObject() {}
    // Readable while the object may be signalled.
    virtual int waitFd() const = 0;
    // Takes the signal when the object is signalled (an auto-reset event is
    // reset by this); false otherwise. Never blocks.
    virtual bool tryAcquire() = 0;
};

typedef KernelObject* HANDLE;

// An event backed by an eventfd. Returns null, with errno set, when the
// descriptor cannot be made.
HANDLE CreateEventW(bool manualReset, bool initialState);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL CloseHandle(HANDLE object);

// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for a null handle.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Waits for any of the objects: WAIT_OBJECT_0 + i for the first signalled
// one in order, WAIT_TIMEOUT, or WAIT_FAILED for a null handle or none.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, DWORD milliseconds);

// Waits until one of the descriptors is readable or the timeout (in
// milliseconds, -1 for none) passes, retrying after signals. True when a
// descriptor is readable.
bool pollReadable(const int* fds, int count, int timeoutMilliseconds);

} // namespace tesvara::shim
