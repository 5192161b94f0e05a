#pragma once

// What a tab's event sink (CBrowserEventCatcher) calls for the browser's
// and the pages' events, on the tab's thread. Every operation does nothing
// unless a handler overrides it.

#include "platform/shim/com/Dispatch.h"
#include "platform/shim/html/HtmlPageInterfaces.h"

#include <string>

namespace tesvara {

class CBrowserEventHandler {
public:
    // A document finished loading in the browser object (the tab's or a
    // frame's).
    virtual void documentComplete(shim::IDispatch* /*browser*/, const std::wstring& /*url*/) {}
    // The browser object is about to navigate; setting cancel stops it.
    virtual void beforeNavigate(shim::IDispatch* /*browser*/, const std::wstring& /*url*/, bool& /*cancel*/) {}
    // The tab was shown or hidden.
    virtual void windowVisibilityChanged(bool /*visible*/) {}
    // The tab is closing.
    virtual void quit() {}
    // The mouse entered or left an element (null when the event had none).
    virtual void mouseOver(shim::IHTMLElement* /*element*/) {}
    virtual void mouseOut(shim::IHTMLElement* /*element*/) {}
    // A page window of the tab took the focus.
    virtual void windowFocus() {}

protected:
    ~CBrowserEventHandler() = default;
};

} // namespace tesvara
