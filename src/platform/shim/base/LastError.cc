/*
 * Holds a separate error code for each thread, zero until that thread sets one.
 */
#include "platform/shim/base/LastError.h"

namespace tesvara::shim {

namespace {

thread_local DWORD lastError = 0;

} // namespace

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD error)
{
    lastError = error;
}

} // namespace tesvara::shim
