#pragma once

// What the browser does when a page's script creates an object by class id
// and calls it: the object gets the browser object that shows the page (the
// frame's own, not the tab's top one) as its site; it is asked whether it is
// safe for untrusted callers and data; only when it says so are its members
// called, by name, through IDispatch.

#include "platform/shim/com/Dispatch.h"

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara::host {

class BrowserObject;

// One member call: by name, with text arguments in declaration order.
struct ScriptCall {
    std::wstring member;
    std::vector<std::wstring> arguments;
};

struct ScriptCallResult {
    shim::HRESULT result = shim::S_OK;
    // The value the member gave, as text; empty for none.
    std::wstring value;
};

// The page script's use of one object.
struct ScriptRun {
    // The object's creation: S_OK, or why it failed.
    shim::HRESULT created = shim::E_FAIL;
    // What the object answered when asked for its safety options for
    // IDispatch, the options it reported (0 when it refused), and whether
    // scripting it was granted.
    shim::HRESULT safety = shim::E_NOINTERFACE;
    shim::DWORD supported = 0;
    shim::DWORD enabled = 0;
    bool granted = false;
    // One for each call made; none when scripting was not granted.
    std::vector<ScriptCallResult> calls;
};

// Makes a new object for a page (on the page's thread); the creation's result
// and the object's IUnknown.
typedef boost::function<shim::HRESULT(boost::intrusive_ptr<shim::IUnknown>&)> ScriptObjectMaker;

// On the frame's tab thread. The object's site is taken back at the end of
// the run, as when the page goes.
ScriptRun runPageScript(const ScriptObjectMaker& make, BrowserObject& frame, const std::vector<ScriptCall>& calls);

// The locale page scripts call with: English (United States).
constexpr shim::LCID kScriptLocale = 0x0409;

} // namespace tesvara::host
