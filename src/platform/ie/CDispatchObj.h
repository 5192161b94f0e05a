#pragma once

// The base of the module's scriptable objects. A page's script may use such
// an object only where the object declares itself safe, and it does so only
// for pages of the product's own sites. Its IDispatch is served from the type
// library the module carries.

#include "platform/shim/com/ObjectSafety.h"
#include "platform/shim/com/ObjectWithSite.h"
#include "platform/shim/com/RefCount.h"
#include "platform/shim/com/TypeInfo.h"

#include <boost/intrusive_ptr.hpp>

namespace tesvara {

namespace shim {
class IWebBrowser2;
}

class CDispatchObj : public shim::IObjectSafety, public shim::IObjectWithSite {
public:
    // Longest host URL kept, with its NUL.
    static constexpr size_t kHostUrlCapacity = 2084;
    // The safety options granted on a privileged page: untrusted callers,
    // untrusted data, and the container's security manager.
    static constexpr shim::DWORD kSafetyOptions = shim::INTERFACESAFE_FOR_UNTRUSTED_CALLER |
                                                  shim::INTERFACESAFE_FOR_UNTRUSTED_DATA |
                                                  shim::INTERFACE_USES_SECURITY_MANAGER;

    // IUnknown and IObjectSafety give the base, IObjectWithSite its part.
    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    shim::ULONG AddRef() override;
    shim::ULONG Release() override;

    // For IDispatch and the dual interface only (else E_NOINTERFACE): 11 for
    // both on a privileged page, else E_FAIL. Nothing is stored.
    shim::HRESULT GetInterfaceSafetyOptions(shim::REFIID iid, shim::DWORD* supported, shim::DWORD* enabled) override;
    shim::HRESULT SetInterfaceSafetyOptions(shim::REFIID iid, shim::DWORD mask, shim::DWORD enabled) override;

    // Keeps the site counted; null lets it go.
    shim::HRESULT SetSite(shim::IUnknown* site) override;
    // E_FAIL.
    shim::HRESULT GetSite(shim::REFIID iid, void** site) override;

protected:
    CDispatchObj(const shim::IID& dualInterface, const shim::GUID& typeLibrary, shim::WORD majorVersion,
                 shim::WORD minorVersion);
    virtual ~CDispatchObj();

    // Whether the page that holds the object is one of the product's own:
    // the browser's location URL, read once, must pass isPrivilegedUrl.
    virtual bool isPrivilegedHost();

    // Reads the location URL of the browser that hosts the object into the
    // host URL, once: S_OK when it is there, E_UNEXPECTED without a site,
    // else the first failing step's result.
    shim::HRESULT hostUrl();
    const wchar_t* hostUrlText() const { return hostUrl_; }
    // The browser that hosts the object: the site's SID_SWebBrowserApp
    // service. E_UNEXPECTED without a site, else the first failing step's
    // result.
    shim::HRESULT hostBrowser(boost::intrusive_ptr<shim::IWebBrowser2>& browser);

    // The IDispatch operations of the dual interface, served from the type
    // library of the module's file. `dual` is the object as its dual
    // interface.
    shim::HRESULT dispatchTypeInfoCount(shim::UINT* count);
    shim::HRESULT dispatchTypeInfo(shim::UINT index, shim::LCID locale, shim::ITypeInfo** info);
    shim::HRESULT dispatchIDsOfNames(shim::LPOLESTR* names, shim::UINT count, shim::LCID locale, shim::DISPID* ids);
    shim::HRESULT dispatchInvoke(shim::DISPID id, shim::LCID locale, shim::WORD flags, shim::DISPPARAMS* params,
                                 shim::VARIANT* result, shim::EXCEPINFO* exception, shim::UINT* argumentError);

private:
    bool isScriptedInterface(shim::REFIID iid) const;
    // The kept type info of the dual interface, loaded on first use; the
    // locale's primary language must be neutral or English.
    shim::HRESULT typeInfo(shim::LCID locale, boost::intrusive_ptr<shim::ITypeInfo>& info);

    shim::RefCount refs_;
    const shim::IID dualInterface_;
    const shim::GUID typeLibrary_;
    const shim::WORD majorVersion_;
    const shim::WORD minorVersion_;
    wchar_t hostUrl_[kHostUrlCapacity] = {};
    boost::intrusive_ptr<shim::IUnknown> site_;
    boost::intrusive_ptr<shim::ITypeInfo> typeInfo_;
};

} // namespace tesvara
