#pragma once

// 128-bit identifiers of classes and interfaces, laid out as the platform
// lays them out (a 32-bit, two 16-bit fields and eight bytes), and their
// registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include "platform/shim/base/WinTypes.h"

#include <cstdint>

namespace tesvara::shim {

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Characters of the registry form, with its terminator.
constexpr int kGuidStringLength = 39;

// Writes the registry form in upper case; the characters written with the
// terminator (39), or 0 when the buffer is smaller than that.
int StringFromGUID2(REFGUID guid, wchar_t* buffer, int characters);

// Reads the registry form (hex digits in either case, braces required,
// nothing after the closing brace). CO_E_CLASSSTRING, with the result
// cleared, for any other text.
HRESULT CLSIDFromString(const wchar_t* text, CLSID* result);

} // namespace tesvara::shim
