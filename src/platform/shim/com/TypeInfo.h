#pragma once

// Type information: what a type library says about an interface, enough to
// find a member by name and to call it late-bound on an object that
// implements the interface. Scriptable objects drive their IDispatch with it.

#include "platform/shim/com/Dispatch.h"

namespace tesvara::shim {

// {00020401-0000-0000-C000-000000000046}
constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020402-0000-0000-C000-000000000046}
constexpr IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Names another type description of the same library.
typedef DWORD HREFTYPE;

// How a member is called; the values match the Invoke flags.
constexpr WORD INVOKE_FUNC = 1;
constexpr WORD INVOKE_PROPERTYGET = 2;
constexpr WORD INVOKE_PROPERTYPUT = 4;

class ITypeInfo : public IUnknown {
public:
    // The member id of names[0], compared ignoring case. Argument names are
    // not kept: each further name gets DISPID_UNKNOWN and the answer is
    // DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    // Calls member id on instance, a pointer to the interface this type
    // describes, as IDispatch::Invoke does.
    virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argumentError) = 0;
    // Index -1 of the dispatch description of a dual interface names its
    // interface description; TYPE_E_ELEMENTNOTFOUND otherwise.
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* type) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE type, ITypeInfo** info) = 0;

protected:
    ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown {
public:
    // The description of an interface of the library (for a dual one, its
    // dispatch description); TYPE_E_ELEMENTNOTFOUND for any other id.
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;

protected:
    ~ITypeLib() = default;
};

// The type library a module carries (see TypeLibResource), found by the
// module's file; TYPE_E_CANTLOADLIBRARY when that file carries none.
HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library);

} // namespace tesvara::shim
