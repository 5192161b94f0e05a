/*
 * Allocates each string as one block: a Header with the length, the characters, then a NUL.
 * Callers get a pointer to the characters; freeing and measuring step back over the Header.
 */
#include "platform/shim/com/Bstr.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

namespace tesvara::shim {

namespace {

// Stands in front of the characters; its size keeps them aligned.
struct Header {
    size_t length;
};

Header* headerOf(BSTR text)
{
    return reinterpret_cast<Header*>(reinterpret_cast<char*>(text) - sizeof(Header));
}

} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::wcslen(text);
    if (length > std::numeric_limits<UINT>::max())
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(length));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // The + 1 is for the NUL: with an 8-byte Header and 4-byte OLECHAR, length 3 takes 8 + 16 = 24
    // bytes. Length is widened first so that a 64-bit size_t cannot wrap here.
    const size_t bytes = sizeof(Header) + (static_cast<size_t>(length) + 1) * sizeof(OLECHAR);
    void* block = std::calloc(1, bytes);
    if (!block)
        return nullptr;
    Header* header = static_cast<Header*>(block);
    header->length = length;
    BSTR chars = reinterpret_cast<BSTR>(header + 1);
    if (text)
        std::memcpy(chars, text, static_cast<size_t>(length) * sizeof(OLECHAR));
    chars[length] = L'\0';
    return chars;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(headerOf(text));
}

UINT SysStringLen(BSTR text)
{
    return text ? static_cast<UINT>(headerOf(text)->length) : 0;
}

} // namespace tesvara::shim
