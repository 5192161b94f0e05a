#pragma once

// Mutexes, named or not. A mutex is owned by one thread at a time and may be
// taken again by its owner (each take needs a ReleaseMutex); waiting on it
// with WaitForSingleObject takes it.
//
// A named mutex is shared by every process of the user: "Local\X", "Global\X"
// and "X" name the same mutex. While any process holds a handle to it, the
// name exists, and CreateMutexW in any other process or thread answers a
// handle to the same mutex with GetLastError() == ERROR_ALREADY_EXISTS (the
// initial-owner request is then ignored). Across processes this rests on
// lock files (mode 0600) in a folder private to the user
// ($XDG_RUNTIME_DIR/tesvara-objects, else tesvara-objects-<uid> in the
// system's temporary folder, mode 0700): a process holds a shared lock on the
// name's file while it has handles, and the owning process an exclusive lock
// on a second file. Ownership held by another process is looked at again
// every 10 ms while waiting.

#include "platform/shim/base/KernelObject.h"
#include "platform/shim/base/WinTypes.h"

namespace tesvara::shim {

// Only a null security description is understood; others are ignored.
struct SECURITY_ATTRIBUTES;

// The longest name, in UTF-8 bytes after the namespace prefix; longer names
// fail with ERROR_FILENAME_EXCED_RANGE.
constexpr int kMaxMutexNameBytes = 100;

// A new handle, or null with the reason in GetLastError():
// ERROR_ACCESS_DENIED when the user's lock folder or the name's lock file
// cannot be used, ERROR_FILENAME_EXCED_RANGE or ERROR_INVALID_PARAMETER for
// a name that is too long or empty after its prefix. On success
// GetLastError() is ERROR_ALREADY_EXISTS when the name existed, else 0.
// CloseHandle closes the handle; a mutex owned when its owner closes its last
// handle is released.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* security, BOOL initialOwner, const wchar_t* name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);

} // namespace tesvara::shim
