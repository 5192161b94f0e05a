#pragma once

// Walking a collection (a document's element list) one or more items at a
// time.

#include "platform/shim/com/Unknown.h"
#include "platform/shim/com/Variant.h"

namespace tesvara::shim {

// {00020404-0000-0000-C000-000000000046}
constexpr IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IEnumVARIANT : public IUnknown {
public:
    // Copies up to count next items into items (which the caller then
    // clears) and the number copied into *fetched (may be null when count
    // is 1). S_OK when count items were copied, S_FALSE when the collection
    // ended first.
    virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;

protected:
    ~IEnumVARIANT() = default;
};

} // namespace tesvara::shim
