#pragma once

// Activation contexts choose the versions of the system libraries a module's
// manifest asks for. The stand-in layer has one version of everything, so
// the calls succeed and change nothing; they still check their arguments.

#include "platform/shim/base/KernelObject.h"
#include "platform/shim/base/WinTypes.h"
#include "platform/shim/msg/Messages.h"

namespace tesvara::shim {

struct ACTCTXW {
    DWORD cbSize;
    DWORD dwFlags;
    const wchar_t* lpSource;
    USHORT wProcessorArchitecture;
    USHORT wLangId;
    const wchar_t* lpAssemblyDirectory;
    const wchar_t* lpResourceName;
    const wchar_t* lpApplicationName;
    HINSTANCE hModule;
};

constexpr DWORD ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID = 0x001;
constexpr DWORD ACTCTX_FLAG_LANGID_VALID = 0x002;
constexpr DWORD ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID = 0x004;
constexpr DWORD ACTCTX_FLAG_RESOURCE_NAME_VALID = 0x008;
constexpr DWORD ACTCTX_FLAG_SET_PROCESS_DEFAULT = 0x010;
constexpr DWORD ACTCTX_FLAG_APPLICATION_NAME_VALID = 0x020;
constexpr DWORD ACTCTX_FLAG_HMODULE_VALID = 0x080;

// A resource number in the place of a resource name.
inline const wchar_t* MAKEINTRESOURCEW(WORD number)
{
    return reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(number));
}

inline HANDLE invalidHandleValue() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

// A context handle, or invalidHandleValue() with ERROR_INVALID_PARAMETER
// when the record is null or its size is not that of ACTCTXW.
HANDLE CreateActCtxW(const ACTCTXW* context);
// FALSE with ERROR_INVALID_PARAMETER for a null cookie or a handle not made
// by CreateActCtxW.
BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie);
BOOL DeactivateActCtx(DWORD flags, ULONG_PTR cookie);
void ReleaseActCtx(HANDLE context);

} // namespace tesvara::shim
