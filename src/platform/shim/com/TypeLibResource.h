#pragma once

// The type library a module carries, in the stand-in's form: a description
// in code that a static TypeLibResource object in the module registers, so
// that LoadTypeLib on the module's file finds it. Each member carries the
// call that reaches it on an interface pointer, in place of the vtable slot
// a compiled library would name.

#include "platform/shim/com/TypeInfo.h"

#include <boost/function.hpp>

#include <string>
#include <vector>

namespace tesvara::shim {

struct TypeMember {
    std::wstring name;
    MEMBERID id;
    WORD kind; // INVOKE_FUNC, INVOKE_PROPERTYGET or INVOKE_PROPERTYPUT
    // The declared [in] parameters in declaration order: VT_I4, VT_UI4,
    // VT_BOOL, VT_BSTR, VT_DISPATCH, VT_UNKNOWN, or VT_VARIANT for any.
    std::vector<VARTYPE> params;
    // Whether the member has an [out, retval] parameter.
    bool returnsValue;
    // Calls the member on instance. args holds the arguments in declaration
    // order, each of its declared type; they belong to the caller. result
    // is empty and receives the [out, retval] value, if any.
    boost::function<HRESULT(void* instance, VARIANT* args, VARIANT* result)> call;
};

struct TypeInterface {
    IID iid;
    // Dual: callable through IDispatch and directly. Its library entry is
    // the dispatch description, whose reference -1 names the interface one.
    bool dual;
    std::vector<TypeMember> members;
};

struct TypeLibraryDescription {
    GUID id;
    WORD majorVersion;
    WORD minorVersion;
    std::vector<TypeInterface> interfaces;
    // The library's name and help text.
    std::wstring name;
    std::wstring helpString;
};

class TypeLibResource {
public:
    // Registers the library of the module that holds this object; the
    // description is made on the first LoadTypeLib that finds it. Made at
    // the module's static initialisation and kept for the process's life.
    explicit TypeLibResource(TypeLibraryDescription (*describe)());
    ~TypeLibResource();
    TypeLibResource(const TypeLibResource&) = delete;
    TypeLibResource& operator=(const TypeLibResource&) = delete;

private:
    friend HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library);
    TypeLibraryDescription (*const describe_)();
};

} // namespace tesvara::shim
