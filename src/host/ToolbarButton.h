#pragma once

// A toolbar button of a browser window, served by a command target that a
// module registered: the browser makes the target when the window opens,
// hands it the window's browser as its site, asks it for the button's state
// and runs its command when the button is pressed.

#include "host/BrowserRegistry.h"
#include "platform/shim/com/ObjectWithSite.h"
#include "platform/shim/com/OleCommandTarget.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <string>

namespace tesvara::host {

class ModuleLibrary;

class ToolbarButton {
public:
    // The command the browser sends for a press of a button.
    static constexpr shim::ULONG kPressCommand = 0;

    // Makes the button's command target through its module. Null, with the
    // reason in `error`, when the module does not make it or it lacks the
    // command target interface.
    static std::unique_ptr<ToolbarButton> create(ModuleLibrary& module, const RegisteredButton& entry,
                                                 std::string& error);

    // On the window's thread, as every call below.
    ~ToolbarButton();

    const RegisteredButton& entry() const { return entry_; }

    // The window's browser; null when the window closes.
    void setSite(shim::IUnknown* site);
    // Whether the target reports the button's command supported and enabled.
    bool isEnabled();
    // A press: the command is run when the target reports it enabled. The
    // target's answer, or E_FAIL for a disabled button.
    shim::HRESULT press();

private:
    ToolbarButton(const RegisteredButton& entry, boost::intrusive_ptr<shim::IOleCommandTarget> target,
                  boost::intrusive_ptr<shim::IObjectWithSite> withSite);

    RegisteredButton entry_;
    boost::intrusive_ptr<shim::IOleCommandTarget> target_;
    // Null when the target takes no site.
    boost::intrusive_ptr<shim::IObjectWithSite> withSite_;
};

} // namespace tesvara::host
