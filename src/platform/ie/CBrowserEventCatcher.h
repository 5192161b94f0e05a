#pragma once

// The event sink of one browser tab: advised on the connection points of the
// tab's browser objects, documents and page windows, it turns the events
// that reach its IDispatch into calls on its handler. Its owner steers it
// through ICatcherControls. Everything runs on the tab's thread.

#include "platform/ie/CBrowserEventHandler.h"
#include "platform/shim/com/ConnectionPoint.h"
#include "platform/shim/com/Dispatch.h"
#include "platform/shim/com/RefCount.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <vector>

namespace tesvara {

// {6F3A1C52-8E07-4B9D-A2C4-51D7E09B3F18}
constexpr shim::IID IID_ICatcherControls = {0x6F3A1C52, 0x8E07, 0x4B9D, {0xA2, 0xC4, 0x51, 0xD7, 0xE0, 0x9B, 0x3F, 0x18}};

class ICatcherControls : public shim::IUnknown {
public:
    // Keeps the handler (not counted) unless one is kept already.
    virtual shim::HRESULT setHandler(CBrowserEventHandler* handler) = 0;
    // Each advises the sink on the point and, on success, keeps the
    // connection: in the second list, as the one browser connection, or in
    // the list of page connections. The point's answer otherwise.
    virtual shim::HRESULT adviseBrowserListed(shim::IConnectionPoint* point) = 0;
    virtual shim::HRESULT adviseBrowser(shim::IConnectionPoint* point) = 0;
    virtual shim::HRESULT adviseHtml(shim::IConnectionPoint* point) = 0;
    // End the connections of the page list or of the second list, the
    // latest first.
    virtual shim::HRESULT unadviseHtml() = 0;
    virtual shim::HRESULT unadviseListed() = 0;
    // Ends the browser connection and forgets the handler: no event reaches
    // it any more.
    virtual shim::HRESULT unadviseBrowser() = 0;

protected:
    ~ICatcherControls() = default;
};

class CBrowserEventCatcher final : public shim::IDispatch, public ICatcherControls {
public:
    // A new catcher's control interface (*controls, one reference) with the
    // handler set.
    static shim::HRESULT create(CBrowserEventHandler* handler, ICatcherControls** controls);

    // IUnknown and IDispatch give the sink, IID_ICatcherControls the controls.
    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    shim::ULONG AddRef() override;
    shim::ULONG Release() override;

    // No type information and no names: E_NOTIMPL.
    shim::HRESULT GetTypeInfoCount(shim::UINT* count) override;
    shim::HRESULT GetTypeInfo(shim::UINT index, shim::LCID locale, shim::ITypeInfo** info) override;
    shim::HRESULT GetIDsOfNames(shim::REFIID iid, shim::LPOLESTR* names, shim::UINT count, shim::LCID locale,
                                shim::DISPID* ids) override;
    // Maps the events the handler knows to its calls, their arguments taken
    // by position (the last one first in params); any other event, or one
    // with too few arguments, is ignored. Always S_OK.
    shim::HRESULT Invoke(shim::DISPID id, shim::REFIID iid, shim::LCID locale, shim::WORD flags,
                         shim::DISPPARAMS* params, shim::VARIANT* result, shim::EXCEPINFO* exception,
                         shim::UINT* argumentError) override;

    shim::HRESULT setHandler(CBrowserEventHandler* handler) override;
    shim::HRESULT adviseBrowserListed(shim::IConnectionPoint* point) override;
    shim::HRESULT adviseBrowser(shim::IConnectionPoint* point) override;
    shim::HRESULT adviseHtml(shim::IConnectionPoint* point) override;
    shim::HRESULT unadviseHtml() override;
    shim::HRESULT unadviseListed() override;
    shim::HRESULT unadviseBrowser() override;

private:
    // One subscription; the last holder releases the point.
    struct Connection {
        boost::intrusive_ptr<shim::IConnectionPoint> point;
        shim::DWORD cookie;
    };
    typedef boost::shared_ptr<Connection> ConnectionPtr;

    CBrowserEventCatcher() = default;
    ~CBrowserEventCatcher() = default;

    ConnectionPtr advise(shim::IConnectionPoint* point, shim::HRESULT& result);
    static void unadviseAll(std::vector<ConnectionPtr>& connections);

    shim::RefCount refs_;
    CBrowserEventHandler* handler_ = nullptr;
    std::vector<ConnectionPtr> htmlConnections_;
    std::vector<ConnectionPtr> listedConnections_;
    ConnectionPtr browserConnection_;
};

// Subscribes the sink to the event interface of the object (a browser
// object, document or page window) through its connection point container:
// DWebBrowserEvents2 becomes the browser connection with browserFlag, a
// listed one without it; any other interface a page connection.
shim::HRESULT adviseEvents(shim::IUnknown* object, shim::REFIID eventInterface, ICatcherControls* sink,
                           bool browserFlag);

} // namespace tesvara
