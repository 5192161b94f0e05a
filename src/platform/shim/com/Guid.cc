/*
 * Converts GUIDs to and from their braced text form of 32 hex digits and four hyphens. Both
 * directions walk the same 16 bytes in printed order and share one rule for the hyphens, so text
 * written here reads back to the same value. Upper case is written; either case is read.
 */
#include "platform/shim/com/Guid.h"

#include "platform/shim/com/ComResults.h"

namespace tesvara::shim {

namespace {

// Byte i of the text form, in its printed order: the three fields big-end
// first, then Data4 as stored.
uint8_t printedByte(const GUID& guid, int i)
{
    // Data1 0x00020400 gives 00, 02, 04, 00 for i from 0 to 3, by shifts of 24, 16, 8 and 0.
    // Shifting keeps the result independent of the machine's byte order.
    if (i < 4)
        return static_cast<uint8_t>(guid.Data1 >> (8 * (3 - i)));
    if (i < 6)
        return static_cast<uint8_t>(guid.Data2 >> (8 * (5 - i)));
    if (i < 8)
        return static_cast<uint8_t>(guid.Data3 >> (8 * (7 - i)));
    return guid.Data4[i - 8];
}

int hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Printed bytes before which a hyphen stands.
bool hyphenBefore(int byte)
{
    return byte == 4 || byte == 6 || byte == 8 || byte == 10;
}

} // namespace

int StringFromGUID2(REFGUID guid, wchar_t* buffer, int characters)
{
    if (!buffer || characters < kGuidStringLength)
        return 0;
    static const wchar_t digits[] = L"0123456789ABCDEF";
    wchar_t* out = buffer;
    *out++ = L'{';
    for (int i = 0; i < 16; ++i) {
        if (hyphenBefore(i))
            *out++ = L'-';
        const uint8_t byte = printedByte(guid, i);
        *out++ = digits[byte >> 4];
        *out++ = digits[byte & 0x0F];
    }
    *out++ = L'}';
    *out = L'\0';
    return kGuidStringLength;
}

// A refused text leaves *result as GUID_NULL; the parsed value is stored only after the closing
// brace has been checked.
HRESULT CLSIDFromString(const wchar_t* text, CLSID* result)
{
    if (!result)
        return E_INVALIDARG;
    *result = GUID_NULL;
    if (!text || *text != L'{')
        return CO_E_CLASSSTRING;
    const wchar_t* p = text + 1;
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) {
        if (hyphenBefore(i) && *p++ != L'-')
            return CO_E_CLASSSTRING;
        const int high = hexValue(p[0]);
        // p[1] is read only when p[0] is a hex digit, so a text that ends early stops at its NUL
        // and is not read past it.
        const int low = high < 0 ? -1 : hexValue(p[1]);
        if (low < 0)
            return CO_E_CLASSSTRING;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
        p += 2;
    }
    if (p[0] != L'}' || p[1] != L'\0')
        return CO_E_CLASSSTRING;
    GUID guid;
    guid.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                 static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    guid.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    *result = guid;
    return S_OK;
}

} // namespace tesvara::shim
