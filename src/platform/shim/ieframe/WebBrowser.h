#pragma once

// The browser as its helper objects see it: a browser object per tab and per
// frame (IWebBrowser2), the services a site offers to reach the tab's top
// browser and window, and the ids of the browser's and the pages' events.
// Only the members the program calls are here.

#include "platform/shim/com/ConnectionPoint.h"
#include "platform/shim/com/Dispatch.h"
#include "platform/shim/com/ServiceProvider.h"
#include "platform/shim/html/HtmlPageInterfaces.h"
#include "platform/shim/msg/Messages.h"

namespace tesvara::shim {

// {D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}
constexpr IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
// {00000114-0000-0000-C000-000000000046}
constexpr IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Services of a browser site (IServiceProvider::QueryService).
// {4C96BE40-915C-11CF-99D3-00AA004AE837}: the tab's top-level browser.
constexpr GUID SID_STopLevelBrowser = {0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
// {0002DF05-0000-0000-C000-000000000046}: the browser object.
constexpr GUID SID_SWebBrowserApp = {0x0002DF05, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {000214E2-0000-0000-C000-000000000046}: the frame that holds the tab's window.
constexpr GUID SID_SShellBrowser = {0x000214E2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The browser's events, delivered through IDispatch::Invoke (the page's
// events are in HtmlPageInterfaces.h).
// {34A715A0-6587-11D0-924A-0020AFC7AC4D}
constexpr IID DIID_DWebBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

// Browser events (DWebBrowserEvents2). Their positional arguments, first to
// last (Invoke passes them last first):
// BeforeNavigate2: browser (VT_DISPATCH), URL, flags, target frame name,
//   post data, headers (each VT_BYREF|VT_VARIANT), Cancel (VT_BYREF|VT_BOOL).
constexpr DISPID DISPID_BEFORENAVIGATE2 = 250;
// OnQuit: none.
constexpr DISPID DISPID_ONQUIT = 253;
// DocumentComplete: browser (VT_DISPATCH), URL (VT_BYREF|VT_VARIANT).
constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;
// WindowStateChanged: flags (VT_I4), mask of the valid flags (VT_I4).
constexpr DISPID DISPID_WINDOWSTATECHANGED = 283;

// Window-state flags of WindowStateChanged.
constexpr LONG OLECMDIDF_WINDOWSTATE_USERVISIBLE = 0x1;
constexpr LONG OLECMDIDF_WINDOWSTATE_ENABLED = 0x2;

// Navigate2 flags.
constexpr LONG navOpenInNewTab = 0x800;
constexpr LONG navOpenInBackgroundTab = 0x1000;

class IOleWindow : public IUnknown {
public:
    virtual HRESULT GetWindow(HWND* window) = 0;

protected:
    ~IOleWindow() = default;
};

// The browser object of a tab or of a frame in it.
class IWebBrowser2 : public IDispatch {
public:
    // The shown document (IHTMLDocument2 among its interfaces); S_OK with
    // null before the first page.
    virtual HRESULT get_Document(IDispatch** document) = 0;
    virtual HRESULT get_LocationURL(BSTR* url) = 0;
    // Values anyone may keep on the browser object by name; the read of a
    // name never put gives VT_EMPTY.
    virtual HRESULT GetProperty(BSTR name, VARIANT* value) = 0;
    virtual HRESULT PutProperty(BSTR name, VARIANT value) = 0;
    // url: VT_BSTR; flags: VT_I4 (navOpenInNewTab, navOpenInBackgroundTab)
    // or empty; target, postData and headers may be null or empty.
    virtual HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT* postData, VARIANT* headers) = 0;

protected:
    ~IWebBrowser2() = default;
};

} // namespace tesvara::shim
