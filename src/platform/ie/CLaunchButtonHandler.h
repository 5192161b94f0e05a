#pragma once

// The command target of the browser's toolbar button "Launch Tesvara". The
// browser makes one per browser window, on that window's thread, asks it for
// the button's state and calls it when the button is pressed; a press opens
// the viewer on the current page, on the program's thread.

#include "platform/shim/com/ObjectWithSite.h"
#include "platform/shim/com/OleCommandTarget.h"
#include "platform/shim/com/RefCount.h"

#include <boost/intrusive_ptr.hpp>

namespace tesvara {

class CLaunchButtonHandler final : public shim::IOleCommandTarget, public shim::IObjectWithSite {
public:
    // The class factory's maker: a new handler's interface iid.
    static shim::HRESULT create(shim::REFIID iid, void** object);

    // IUnknown and IObjectWithSite give the site part, IOleCommandTarget the
    // command part.
    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    shim::ULONG AddRef() override;
    shim::ULONG Release() override;

    // Keeps the site counted; null lets it go.
    shim::HRESULT SetSite(shim::IUnknown* site) override;
    // E_NOTIMPL.
    shim::HRESULT GetSite(shim::REFIID iid, void** site) override;

    // Every command is supported and enabled, whatever the page; the text is
    // left alone.
    shim::HRESULT QueryStatus(const shim::GUID* group, shim::ULONG count, shim::OLECMD* commands,
                              shim::OLECMDTEXT* text) override;
    // Any command opens the viewer on the current page: the launch is posted
    // to the program's thread.
    shim::HRESULT Exec(const shim::GUID* group, shim::DWORD command, shim::DWORD options, shim::VARIANT* in,
                       shim::VARIANT* out) override;

private:
    CLaunchButtonHandler() = default;
    ~CLaunchButtonHandler() = default;

    // On the program's thread: opens the viewer on the current page, if
    // there is one.
    static void launchCurrentPageOnUiThread();

    shim::RefCount refs_;
    boost::intrusive_ptr<shim::IUnknown> site_;
};

} // namespace tesvara
