#pragma once

// The calling thread's last error code, as the functions of the stand-in
// layer that report through it leave it (named mutexes, activation contexts).

#include "platform/shim/base/WinTypes.h"

namespace tesvara::shim {

DWORD GetLastError();
void SetLastError(DWORD error);

} // namespace tesvara::shim
