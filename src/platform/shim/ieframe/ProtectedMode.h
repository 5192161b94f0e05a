#pragma once

// The browser's protected-mode functions. A process runs in protected mode
// when the environment variable TESVARA_PROTECTED_MODE is "1" (set by tests
// and by the stand-in browser); its writable copy of the current user's
// registry is then HKEY_CURRENT_USER\Software\LowRegistry.

#include "platform/shim/base/WinTypes.h"
#include "platform/shim/registry/Registry.h"

namespace tesvara::shim {

HRESULT IEIsProtectedModeProcess(BOOL* result);
// A new handle to the writable root, which the caller closes; E_FAIL outside
// protected mode or when the key cannot be opened.
HRESULT IEGetWriteableHKCU(HKEY* key);

} // namespace tesvara::shim
