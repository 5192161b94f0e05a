#include "platform/shim/com/ErrorInfo.h"

namespace tesvara::shim {

namespace {

// Holds one reference while set; a thread's last information is released
// when the thread ends.
struct ThreadErrorInfo {
    IErrorInfo* info = nullptr;
    ~ThreadErrorInfo()
    {
        if (info)
            info->Release();
    }
};

thread_local ThreadErrorInfo current;

} // namespace

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info)
{
    if (reserved != 0)
        return E_INVALIDARG;
    if (info)
        info->AddRef();
    IErrorInfo* old = current.info;
    current.info = info;
    if (old)
        old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    if (!current.info)
        return S_FALSE;
    *info = current.info;
    current.info = nullptr;
    return S_OK;
}

} // namespace tesvara::shim
