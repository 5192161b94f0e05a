/*
 * Gives scriptable objects their safety answers, their link to the hosting browser and their
 * IDispatch service. A safety query goes from the site to the browser, reads its location URL and
 * tests that with isPrivilegedUrl, so SetSite has to come first. Dispatch calls go through type
 * info loaded from the module's own file and end in the derived object's vtable. The URL and the
 * type info are kept per object once read, while a failed attempt is repeated on the next call.
 */
#include "platform/ie/CDispatchObj.h"

#include "platform/ie/PrivilegedUrl.h"
#include "platform/shim/com/ErrorInfo.h"
#include "platform/shim/com/ServiceProvider.h"
#include "platform/shim/ieframe/WebBrowser.h"
#include "platform/win/WinServices.h"

#include <algorithm>

namespace tesvara {

using namespace shim;

namespace {

// Takes over a reference already added for the caller. The cast adjusts nothing, so the pointer
// must have been obtained as exactly this interface.
template <class Interface>
boost::intrusive_ptr<Interface> adopt(void* object)
{
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(object), false);
}

} // namespace

CDispatchObj::CDispatchObj(const IID& dualInterface, const GUID& typeLibrary, WORD majorVersion, WORD minorVersion)
    : dualInterface_(dualInterface), typeLibrary_(typeLibrary), majorVersion_(majorVersion),
      minorVersion_(minorVersion)
{
}

CDispatchObj::~CDispatchObj() {}

HRESULT CDispatchObj::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IDispatch and the dual interface are not answered here: a derived class must add them, or
    // dispatchInvoke fails at its own QueryInterface.
    if (iid == IID_IUnknown || iid == IID_IObjectSafety) {
        *object = static_cast<IObjectSafety*>(this);
    } else if (iid == IID_IObjectWithSite) {
        *object = static_cast<IObjectWithSite*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CDispatchObj::AddRef()
{
    return refs_.addRef();
}

ULONG CDispatchObj::Release()
{
    const ULONG count = refs_.release();
    if (count == 0)
        delete this;
    return count;
}

bool CDispatchObj::isScriptedInterface(REFIID iid) const
{
    return iid == IID_IDispatch || iid == dualInterface_;
}

HRESULT CDispatchObj::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled)
{
    if (!supported || !enabled)
        return E_POINTER;
    *supported = 0;
    *enabled = 0;
    if (!isScriptedInterface(iid))
        return E_NOINTERFACE;
    // Both outputs are 0 by now, so a refused page sees no options. A privileged one gets 1 + 2 +
    // 8 = 11 in each.
    if (!isPrivilegedHost())
        return E_FAIL;
    *supported = kSafetyOptions;
    *enabled = kSafetyOptions;
    return S_OK;
}

HRESULT CDispatchObj::SetInterfaceSafetyOptions(REFIID iid, DWORD, DWORD)
{
    if (!isScriptedInterface(iid))
        return E_NOINTERFACE;
    return isPrivilegedHost() ? S_OK : E_FAIL;
}

HRESULT CDispatchObj::SetSite(IUnknown* site)
{
    site_ = site;
    return S_OK;
}

HRESULT CDispatchObj::GetSite(REFIID, void** site)
{
    if (site)
        *site = nullptr;
    return E_FAIL;
}

HRESULT CDispatchObj::hostBrowser(boost::intrusive_ptr<IWebBrowser2>& browser)
{
    if (!site_)
        return E_UNEXPECTED;
    void* object = nullptr;
    HRESULT hr = site_->QueryInterface(IID_IServiceProvider, &object);
    if (FAILED(hr))
        return hr;
    const boost::intrusive_ptr<IServiceProvider> services = adopt<IServiceProvider>(object);
    object = nullptr;
    hr = services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, &object);
    if (FAILED(hr))
        return hr;
    browser = adopt<IWebBrowser2>(object);
    // QueryService may succeed and still give no pointer; that is reported as an error so callers
    // can use the browser unchecked.
    return browser ? S_OK : E_NOINTERFACE;
}

HRESULT CDispatchObj::hostUrl()
{
    // The first character doubles as the "already read" mark, so a failed or empty read is tried
    // again next time.
    if (hostUrl_[0] != L'\0')
        return S_OK;
    boost::intrusive_ptr<IWebBrowser2> browser;
    HRESULT hr = hostBrowser(browser);
    if (FAILED(hr))
        return hr;
    BSTR url = nullptr;
    hr = browser->get_LocationURL(&url);
    if (FAILED(hr)) {
        SysFreeString(url);
        return hr;
    }
    // At most 2083 characters are copied, leaving the last slot for the NUL: a URL of 3000 is cut
    // to its first 2083. A null BSTR has length 0 and leaves the text empty.
    const size_t length = std::min<size_t>(SysStringLen(url), kHostUrlCapacity - 1);
    std::copy(url, url + length, hostUrl_);
    hostUrl_[length] = L'\0';
    SysFreeString(url);
    return S_OK;
}

// Any failure on the way to the URL, a missing site included, counts as not privileged.
bool CDispatchObj::isPrivilegedHost()
{
    // One test for every privilege the module grants: the one the exported
    // HalvoranIsPrivilegedURL makes, which refuses user-info, ports and
    // look-alike hosts.
    if (FAILED(hostUrl()))
        return false;
    return isPrivilegedUrl(hostUrl_);
}

HRESULT CDispatchObj::typeInfo(LCID locale, boost::intrusive_ptr<ITypeInfo>& info)
{
    // The sublanguage is ignored: 0x0409 and 0x0809 both reduce to 9, English, while 0x0407 gives
    // 7 and is refused. The test precedes the cache, so it holds for every call.
    const WORD language = PRIMARYLANGID(locale);
    if (language != LANG_NEUTRAL && language != LANG_ENGLISH)
        return E_FAIL;
    if (!typeInfo_) {
        const std::wstring module = getModuleFileName();
        if (module.empty())
            return TYPE_E_CANTLOADLIBRARY;
        ITypeLib* library = nullptr;
        HRESULT hr = LoadTypeLib(module.c_str(), &library);
        if (FAILED(hr))
            return hr;
        const boost::intrusive_ptr<ITypeLib> heldLibrary(library, false);
        ITypeInfo* dispatchInfo = nullptr;
        hr = heldLibrary->GetTypeInfoOfGuid(dualInterface_, &dispatchInfo);
        if (FAILED(hr))
            return hr;
        const boost::intrusive_ptr<ITypeInfo> heldDispatch(dispatchInfo, false);
        // The dual interface's dispatch description names the interface
        // description, through which calls reach the object's vtable.
        HREFTYPE reference = 0;
        // Index -1 asks for the interface half of a dual interface instead of one of its numbered
        // base types.
        hr = heldDispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference);
        if (FAILED(hr))
            return hr;
        ITypeInfo* interfaceInfo = nullptr;
        hr = heldDispatch->GetRefTypeInfo(reference, &interfaceInfo);
        if (FAILED(hr))
            return hr;
        // Kept only after every step has succeeded, so an error never leaves a half-made entry
        // behind.
        typeInfo_ = boost::intrusive_ptr<ITypeInfo>(interfaceInfo, false);
    }
    info = typeInfo_;
    return S_OK;
}

HRESULT CDispatchObj::dispatchTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CDispatchObj::dispatchTypeInfo(UINT index, LCID locale, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return TYPE_E_ELEMENTNOTFOUND;
    // This copy holds its own reference, which detach hands to the caller while typeInfo_ keeps
    // another.
    boost::intrusive_ptr<ITypeInfo> kept;
    const HRESULT hr = typeInfo(locale, kept);
    if (FAILED(hr))
        return hr;
    *info = kept.detach();
    return S_OK;
}

HRESULT CDispatchObj::dispatchIDsOfNames(LPOLESTR* names, UINT count, LCID locale, DISPID* ids)
{
    boost::intrusive_ptr<ITypeInfo> info;
    const HRESULT hr = typeInfo(locale, info);
    if (FAILED(hr))
        return hr;
    return info->GetIDsOfNames(names, count, ids);
}

HRESULT CDispatchObj::dispatchInvoke(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError)
{
    boost::intrusive_ptr<ITypeInfo> info;
    HRESULT hr = typeInfo(locale, info);
    if (FAILED(hr))
        return hr;
    void* dual = nullptr;
    hr = QueryInterface(dualInterface_, &dual);
    if (FAILED(hr))
        return hr;
    // Adopts the reference from QueryInterface, so the object outlives the call even if the called
    // method drops the last outside one.
    const boost::intrusive_ptr<IUnknown> held(static_cast<IUnknown*>(static_cast<IDispatch*>(dual)), false);
    // Clears the thread's error object, so that one left by an earlier call isn't taken for this
    // call's.
    SetErrorInfo(0, nullptr);
    // The instance must be the dual interface pointer itself, as the type info calls through its
    // vtable slots.
    return info->Invoke(dual, id, flags, params, result, exception, argumentError);
}

} // namespace tesvara
