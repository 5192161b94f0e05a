#pragma once

// The object pages of the product's own sites create to open the viewer on a
// feed and to set the render-mode preference. It lives on the thread of the
// browser window that made it; the launch is posted to the program's thread.

#include "platform/ie/CDispatchObj.h"
#include "platform/shim/com/Bstr.h"

#include <string>

namespace tesvara {

// The object's dual interface, as the type library describes it.
class ITesvaraContext : public shim::IDispatch {
public:
    // [propget, id 1] The module's version.
    virtual shim::HRESULT get_version(shim::BSTR* version) = 0;
    // [id 2] Opens the viewer on the feed (resolved against the page) and
    // selects the item whose property itemKey equals itemValue.
    virtual shim::HRESULT launch(shim::BSTR feedUrl, shim::BSTR itemKey, shim::BSTR itemValue) = 0;
    // [id 3] Stores the render-mode preference, on privileged pages only.
    virtual shim::HRESULT setEffectsMode(shim::BSTR mode) = 0;

protected:
    ~ITesvaraContext() = default;
};

class CTesvaraContext final : public CDispatchObj, public ITesvaraContext {
public:
    // The class factory's maker: a new object's interface iid.
    static shim::HRESULT create(shim::REFIID iid, void** object);

    // IDispatch and ITesvaraContext give the dual interface; the rest is the
    // base's.
    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    shim::ULONG AddRef() override;
    shim::ULONG Release() override;

    shim::HRESULT GetTypeInfoCount(shim::UINT* count) override;
    shim::HRESULT GetTypeInfo(shim::UINT index, shim::LCID locale, shim::ITypeInfo** info) override;
    shim::HRESULT GetIDsOfNames(shim::REFIID iid, shim::LPOLESTR* names, shim::UINT count, shim::LCID locale,
                                shim::DISPID* ids) override;
    shim::HRESULT Invoke(shim::DISPID id, shim::REFIID iid, shim::LCID locale, shim::WORD flags,
                         shim::DISPPARAMS* params, shim::VARIANT* result, shim::EXCEPINFO* exception,
                         shim::UINT* argumentError) override;

    shim::HRESULT get_version(shim::BSTR* version) override;
    // Always S_OK. Only an http or https feed URL is passed on.
    shim::HRESULT launch(shim::BSTR feedUrl, shim::BSTR itemKey, shim::BSTR itemValue) override;
    // Always S_OK.
    shim::HRESULT setEffectsMode(shim::BSTR mode) override;

private:
    CTesvaraContext();
    ~CTesvaraContext() override;

    // The URL of the document the object's browser shows now.
    shim::HRESULT hostDocumentUrl(std::wstring& url);
};

} // namespace tesvara
