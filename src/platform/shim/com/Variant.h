#pragma once

// Tagged values as the object model passes them through dispatch calls,
// events and properties, with the types this system uses. A VARIANT owns
// what it holds (a BSTR, a reference on an interface) unless VT_BYREF is
// set, in which case it points at a value owned by someone else.

#include "platform/shim/com/Bstr.h"

namespace tesvara::shim {

class IUnknown;
class IDispatch;

typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_VARIANT = 12, // only with VT_BYREF
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_BYREF = 0x4000,
};

struct VARIANT {
    VARTYPE vt;
    union {
        LONG lVal;              // VT_I4
        uint32_t ulVal;         // VT_UI4
        VARIANT_BOOL boolVal;   // VT_BOOL
        BSTR bstrVal;           // VT_BSTR
        IUnknown* punkVal;      // VT_UNKNOWN
        IDispatch* pdispVal;    // VT_DISPATCH
        LONG* plVal;            // VT_BYREF | VT_I4
        uint32_t* pulVal;       // VT_BYREF | VT_UI4
        VARIANT_BOOL* pboolVal; // VT_BYREF | VT_BOOL
        BSTR* pbstrVal;         // VT_BYREF | VT_BSTR
        VARIANT* pvarVal;       // VT_BYREF | VT_VARIANT
        void* byref;            // any VT_BYREF
    };
};

typedef VARIANT VARIANTARG;

// Empties a variant without looking at what it held.
void VariantInit(VARIANT* value);
// Frees what the variant owns and empties it; DISP_E_BADVARTYPE, with the
// variant left as it was, for a type this layer does not know.
HRESULT VariantClear(VARIANT* value);
// Clears dest, then makes it an owning copy of source: a new BSTR, an added
// reference on an interface, the same pointer for VT_BYREF. E_OUTOFMEMORY
// (dest left empty) when the string cannot be copied.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);

} // namespace tesvara::shim
