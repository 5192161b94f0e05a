/*
 * Wraps a COM command target as a button that can be asked for its state and pressed. The create
 * function makes the object and looks for its optional site interface; both references then live
 * as long as the button. A press queries the state first and runs the command only if that allows
 * it.
 */
#include "host/ToolbarButton.h"

#include "host/ModuleLibrary.h"
#include "platform/shim/base/Utf8.h"

#include <cstdio>

namespace tesvara::host {

std::unique_ptr<ToolbarButton> ToolbarButton::create(ModuleLibrary& module, const RegisteredButton& entry,
                                                     std::string& error)
{
    void* raw = nullptr;
    const shim::HRESULT hr = module.createObject(entry.handler.clsid, shim::IID_IOleCommandTarget, &raw);
    if (shim::FAILED(hr) || !raw) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        error = "the button \"" + shim::utf8FromWide(entry.text) + "\" has no command target (" + code + ")";
        return nullptr;
    }
    // The false adopts the reference already counted for the caller; adding another would keep the
    // object alive forever.
    boost::intrusive_ptr<shim::IOleCommandTarget> target(static_cast<shim::IOleCommandTarget*>(raw), false);
    boost::intrusive_ptr<shim::IObjectWithSite> withSite;
    raw = nullptr;
    if (shim::SUCCEEDED(target->QueryInterface(shim::IID_IObjectWithSite, &raw)) && raw)
        withSite.reset(static_cast<shim::IObjectWithSite*>(raw), false);
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<ToolbarButton>(new ToolbarButton(entry, target, withSite));
}

ToolbarButton::ToolbarButton(const RegisteredButton& entry, boost::intrusive_ptr<shim::IOleCommandTarget> target,
                             boost::intrusive_ptr<shim::IObjectWithSite> withSite)
    : entry_(entry), target_(std::move(target)), withSite_(std::move(withSite))
{
}

ToolbarButton::~ToolbarButton()
{
    // The members are released after this body, so the target is still there to drop its site.
    setSite(nullptr);
}

void ToolbarButton::setSite(shim::IUnknown* site)
{
    if (withSite_)
        withSite_->SetSite(site);
}

bool ToolbarButton::isEnabled()
{
    shim::OLECMD command{kPressCommand, 0};
    if (shim::FAILED(target_->QueryStatus(nullptr, 1, &command, nullptr)))
        return false;
    const shim::DWORD wanted = shim::OLECMDF_SUPPORTED | shim::OLECMDF_ENABLED;
    // Both bits must be set: supported without enabled counts as disabled, as does a failed query.
    return (command.cmdf & wanted) == wanted;
}

shim::HRESULT ToolbarButton::press()
{
    if (!isEnabled())
        return shim::E_FAIL;
    return target_->Exec(nullptr, kPressCommand, 0, nullptr, nullptr);
}

} // namespace tesvara::host
