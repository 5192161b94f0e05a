/*
 * Both functions go by the environment, which is read anew at each call, and the registry root is
 * opened only after the first function has reported protected mode.
 */
#include "platform/shim/ieframe/ProtectedMode.h"

#include <cstdlib>
#include <cstring>

namespace tesvara::shim {

HRESULT IEIsProtectedModeProcess(BOOL* result)
{
    if (!result)
        return E_INVALIDARG;
    const char* flag = std::getenv("TESVARA_PROTECTED_MODE");
    *result = flag && std::strcmp(flag, "1") == 0 ? TRUE : FALSE;
    return S_OK;
}

HRESULT IEGetWriteableHKCU(HKEY* key)
{
    if (!key)
        return E_INVALIDARG;
    *key = nullptr;
    BOOL isProtected = FALSE;
    IEIsProtectedModeProcess(&isProtected);
    if (!isProtected)
        return E_FAIL;
    // Creates the key if it does not exist yet, so no earlier setup is required.
    LONG error = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\LowRegistry", REG_OPTION_NON_VOLATILE,
                                 MAXIMUM_ALLOWED, key, nullptr);
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

} // namespace tesvara::shim
