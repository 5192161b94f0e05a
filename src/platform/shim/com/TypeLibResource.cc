/*
 * Serves type libraries from descriptions written in code and makes late-bound calls through them.
 * TypeLibResource objects enter a mutex-guarded registry as they are constructed; LoadTypeLib
 * matches a file against the module holding each one, builds the description on the first hit and
 * wraps it in a TypeLibObject. That object finds an interface by id and hands out a
 * TypeInfoObject, which maps names to member ids and checks and reorders arguments before running
 * the member's call. Library and type objects share the immutable description, so each keeps it
 * alive after the others are released.
 */
#include "platform/shim/com/TypeLibResource.h"

#include "platform/shim/base/Utf8.h"
#include "platform/shim/com/SingleInterfaceObject.h"

#include <boost/thread/mutex.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <memory>

namespace tesvara::shim {

namespace {

typedef std::shared_ptr<const TypeLibraryDescription> Description;

struct Registered {
    const TypeLibResource* resource;
    Description description; // made on first load
};

// A function-local static exists from its first use, so resources in other source files can
// register during static initialisation whatever order it runs in. registry() relies on the same
// rule and must be called with this mutex held.
boost::mutex& registryMutex()
{
    static boost::mutex mutex;
    return mutex;
}

std::vector<Registered>& registry()
{
    static std::vector<Registered> entries;
    return entries;
}

std::string canonicalPath(const std::string& path)
{
    // With a null buffer realpath allocates the result, hence the free below. Resolving links and
    // relative parts lets two spellings of one file compare equal; a path that cannot be resolved
    // is compared as given.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The file of the module (or program) whose image holds address.
std::string moduleFileOf(const void* address)
{
    Dl_info info;
    if (!::dladdr(address, &info) || !info.dli_fname)
        return std::string();
    return canonicalPath(info.dli_fname);
}

bool sameNameIgnoringCase(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i)
        if (b[i] == L'\0' || std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    // Both must end together: "Go" does not match "Goto".
    return b[i] == L'\0';
}

// Makes an argument of the declared type out of what the caller passed,
// following references; the value stays the caller's. False when the types
// do not agree.
bool argumentOfType(const VARIANT& given, VARTYPE type, VARIANT* out)
{
    const VARIANT* value = &given;
    while (value->vt == (VT_BYREF | VT_VARIANT)) {
        if (!value->pvarVal)
            return false;
        value = value->pvarVal;
    }
    // Only exact tags agree, with no conversion: VT_I4 for a VT_UI4 parameter is refused. A
    // VT_VARIANT parameter takes whatever remains, even a typed reference. The copy is shallow, so
    // it must not be cleared.
    if (type == VT_VARIANT || value->vt == type) {
        *out = *value;
        return true;
    }
    // An empty value passes as a null BSTR.
    if (type == VT_BSTR && value->vt == VT_EMPTY) {
        out->vt = VT_BSTR;
        out->bstrVal = nullptr;
        return true;
    }
    if (value->vt != (VT_BYREF | type) || !value->byref)
        return false;
    out->vt = type;
    switch (type) {
    case VT_I4:
        out->lVal = *value->plVal;
        return true;
    case VT_UI4:
        out->ulVal = *value->pulVal;
        return true;
    case VT_BOOL:
        out->boolVal = *value->pboolVal;
        return true;
    case VT_BSTR:
        out->bstrVal = *value->pbstrVal;
        return true;
    case VT_DISPATCH:
        out->pdispVal = *static_cast<IDispatch**>(value->byref);
        return true;
    case VT_UNKNOWN:
        out->punkVal = *static_cast<IUnknown**>(value->byref);
        return true;
    default:
        return false;
    }
}

// References name an interface of the library and one of its two faces.
constexpr HREFTYPE kInterfaceFace = 1;

// The low bit holds the face and the rest the index: the interface face of entry 2 is 2 * 2 + 1 =
// 5, which GetRefTypeInfo splits back into 5 / 2 = 2 and face 1.
HREFTYPE referenceOf(size_t index, bool interfaceFace)
{
    return static_cast<HREFTYPE>(index * 2 + (interfaceFace ? kInterfaceFace : 0));
}

class TypeInfoObject final : public SingleInterfaceObject<ITypeInfo> {
public:
    TypeInfoObject(const Description& library, size_t index, bool interfaceFace)
        : SingleInterfaceObject(IID_ITypeInfo), library_(library), index_(index), interfaceFace_(interfaceFace)
    {
    }

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override
    {
        if (!names || !ids)
            return E_INVALIDARG;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (i == 0 && names[0]) {
                // The first match wins, so a property's getter and setter must share an id; Invoke
                // tells them apart by kind.
                for (const TypeMember& member : described().members) {
                    if (sameNameIgnoringCase(member.name, names[0])) {
                        ids[0] = member.id;
                        break;
                    }
                }
            }
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

    HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argumentError) override
    {
        if (!instance || !params || (params->cArgs && !params->rgvarg))
            return E_INVALIDARG;
        const TypeMember* member = nullptr;
        for (const TypeMember& candidate : described().members) {
            // flags may combine bits: 3 accepts a function or a getter, whichever comes first in
            // the list with this id.
            if (candidate.id == id && (candidate.kind & flags)) {
                member = &candidate;
                break;
            }
        }
        if (!member)
            return DISP_E_MEMBERNOTFOUND;
        // A put must carry exactly one named argument, marked DISPID_PROPERTYPUT; other calls take
        // positional ones only.
        if (member->kind == INVOKE_PROPERTYPUT) {
            if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
                params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                return DISP_E_PARAMNOTFOUND;
        } else if (params->cNamedArgs != 0) {
            return DISP_E_NONAMEDARGS;
        }
        const size_t declared = member->params.size();
        if (params->cArgs != declared)
            return DISP_E_BADPARAMCOUNT;

        // Positional arguments arrive last first.
        std::vector<VARIANT> args(declared);
        // With three parameters, parameter 0 comes from rgvarg[2] and parameter 2 from rgvarg[0].
        // The copies are borrowed, so the early return frees nothing.
        for (size_t i = 0; i < declared; ++i) {
            const size_t given = declared - 1 - i;
            VariantInit(&args[i]);
            if (!argumentOfType(params->rgvarg[given], member->params[i], &args[i])) {
                // Reported as the caller's rgvarg index, not the declaration position.
                if (argumentError)
                    *argumentError = static_cast<UINT>(given);
                return DISP_E_TYPEMISMATCH;
            }
        }
        VARIANT value;
        VariantInit(&value);
        const HRESULT hr = member->call(instance, args.data(), &value);
        // On success the value moves into result, whose old content is overwritten uncleared; on
        // failure, or with no result wanted, it is freed here.
        if (SUCCEEDED(hr) && result)
            *result = value;
        else
            VariantClear(&value);
        return hr;
    }

    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* type) override
    {
        if (!type)
            return E_INVALIDARG;
        if (index != static_cast<UINT>(-1) || interfaceFace_ || !described().dual)
            return TYPE_E_ELEMENTNOTFOUND;
        *type = referenceOf(index_, true);
        return S_OK;
    }

    HRESULT GetRefTypeInfo(HREFTYPE type, ITypeInfo** info) override
    {
        if (!info)
            return E_INVALIDARG;
        *info = nullptr;
        const size_t index = type / 2;
        if (index >= library_->interfaces.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *info = new TypeInfoObject(library_, index, (type & kInterfaceFace) != 0);
        (*info)->AddRef();
        return S_OK;
    }

private:
    ~TypeInfoObject() override = default;

    const TypeInterface& described() const { return library_->interfaces[index_]; }

    const Description library_;
    const size_t index_;
    const bool interfaceFace_;
};

class TypeLibObject final : public SingleInterfaceObject<ITypeLib> {
public:
    explicit TypeLibObject(const Description& library) : SingleInterfaceObject(IID_ITypeLib), library_(library) {}

    // A non-dual interface has only its interface description, so it starts with that face and
    // GetRefTypeOfImplType then refuses it.
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override
    {
        if (!info)
            return E_INVALIDARG;
        *info = nullptr;
        for (size_t i = 0; i < library_->interfaces.size(); ++i) {
            const TypeInterface& described = library_->interfaces[i];
            if (described.iid != guid)
                continue;
            *info = new TypeInfoObject(library_, i, !described.dual);
            (*info)->AddRef();
            return S_OK;
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }

private:
    ~TypeLibObject() override = default;

    const Description library_;
};

} // namespace

TypeLibResource::TypeLibResource(TypeLibraryDescription (*describe)()) : describe_(describe)
{
    boost::mutex::scoped_lock lock(registryMutex());
    registry().push_back(Registered{this, Description()});
}

TypeLibResource::~TypeLibResource()
{
    boost::mutex::scoped_lock lock(registryMutex());
    std::vector<Registered>& entries = registry();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [this](const Registered& entry) { return entry.resource == this; }),
                  entries.end());
}

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library)
{
    if (!library)
        return E_POINTER;
    *library = nullptr;
    if (!file)
        return E_INVALIDARG;
    const std::wstring wide(file);
    const std::string wanted = canonicalPath(utf8FromWide(wide));
    // Held while describe_ runs, so describe_ must not load a library or construct a
    // TypeLibResource: the mutex is not recursive.
    boost::mutex::scoped_lock lock(registryMutex());
    for (Registered& entry : registry()) {
        // The resource's own address identifies its module, so it must be a static object inside
        // the module's image, not one on the heap.
        if (moduleFileOf(entry.resource) != wanted)
            continue;
        if (!entry.description)
            entry.description = std::make_shared<const TypeLibraryDescription>(entry.resource->describe_());
        *library = new TypeLibObject(entry.description);
        (*library)->AddRef();
        return S_OK;
    }
    return TYPE_E_CANTLOADLIBRARY;
}

} // namespace tesvara::shim
