#pragma once

// Late-bound calls: members are named by dispatch ids (found by name through
// GetIDsOfNames) and called through Invoke with their arguments in variants.
// Event sinks, scriptable objects and the browser's own objects speak it.

#include "platform/shim/com/Unknown.h"
#include "platform/shim/com/Variant.h"

namespace tesvara::shim {

// {00020400-0000-0000-C000-000000000046}
constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The interface id every Invoke and GetIDsOfNames call passes.
constexpr IID IID_NULL = GUID_NULL;

typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef DWORD LCID;
typedef WORD LANGID;

constexpr DISPID DISPID_UNKNOWN = -1;
// The named argument that carries the value of a property put.
constexpr DISPID DISPID_PROPERTYPUT = -3;

// Invoke flags.
constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

// The primary language of a locale: its lowest ten bits.
constexpr WORD PRIMARYLANGID(LCID locale) { return static_cast<WORD>(locale & 0x3FF); }
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_ENGLISH = 0x09;

// The arguments of one Invoke: positional ones in reverse order (the last
// argument first), then the named ones, whose ids stand in namedArgs.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// What a member that failed with DISP_E_EXCEPTION reports.
struct EXCEPINFO {
    WORD wCode;
    BSTR bstrSource;
    BSTR bstrDescription;
    HRESULT scode;
};

class ITypeInfo;

class IDispatch : public IUnknown {
public:
    // 1 when type information is offered, else 0.
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    // The ids of a member (names[0]) and of its named arguments;
    // DISP_E_UNKNOWNNAME, with DISPID_UNKNOWN for each unknown name.
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
    // Calls member id; flags say whether as a method, a property read or a
    // property write. result, exception and argumentError may be null.
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

} // namespace tesvara::shim
