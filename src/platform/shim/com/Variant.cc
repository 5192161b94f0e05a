/*
 * Keeps the ownership rules of tagged values: clearing frees a string or releases an interface,
 * copying duplicates the string or adds a reference, and references to values elsewhere are passed
 * on as bare pointers. Both operations check the type tag first, so an unknown type changes
 * nothing.
 */
#include "platform/shim/com/Variant.h"

#include "platform/shim/com/Dispatch.h"

namespace tesvara::shim {

namespace {

bool knownType(VARTYPE vt)
{
    // VT_VARIANT counts only behind VT_BYREF: 0x400C is known, plain 12 is not.
    if (vt & VT_BYREF)
        return knownType(vt & ~VT_BYREF) || (vt & ~VT_BYREF) == VT_VARIANT;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I4:
    case VT_UI4:
    case VT_BOOL:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

void VariantInit(VARIANT* value)
{
    value->vt = VT_EMPTY;
    value->byref = nullptr;
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    if (!knownType(value->vt))
        return DISP_E_BADVARTYPE;
    switch (value->vt) {
    case VT_BSTR:
        SysFreeString(value->bstrVal);
        break;
    case VT_DISPATCH:
        if (value->pdispVal)
            value->pdispVal->Release();
        break;
    case VT_UNKNOWN:
        if (value->punkVal)
            value->punkVal->Release();
        break;
    // References land here, since their tags keep the VT_BYREF bit, and what they point at is left
    // alone.
    default:
        break;
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    // Clearing dest first would destroy the source.
    if (dest == source)
        return S_OK;
    if (!knownType(source->vt))
        return DISP_E_BADVARTYPE;
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared))
        return cleared;
    if (source->vt == VT_BSTR && source->bstrVal) {
        // Copying by stored length rather than up to a terminator keeps embedded nulls.
        BSTR copy = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy)
            return E_OUTOFMEMORY;
        dest->vt = VT_BSTR;
        dest->bstrVal = copy;
        return S_OK;
    }
    *dest = *source;
    if (dest->vt == VT_DISPATCH && dest->pdispVal)
        dest->pdispVal->AddRef();
    else if (dest->vt == VT_UNKNOWN && dest->punkVal)
        dest->punkVal->AddRef();
    return S_OK;
}

} // namespace tesvara::shim
