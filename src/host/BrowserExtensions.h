#pragma once

// The extensions a browser loads at start: the helper object classes and the
// toolbar buttons found in the registry, and the modules that serve them
// (each loaded once, whatever number of classes it serves).

#include "host/BrowserRegistry.h"
#include "host/BrowserTab.h"
#include "host/ModuleLibrary.h"
#include "host/ToolbarButton.h"
#include "platform/shim/com/ObjectWithSite.h"

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tesvara::host {

class BrowserExtensions {
public:
    // Serves the classes registered with this module path from a module the
    // process holds already (tests, which link the module's code), instead
    // of loading the file.
    void useModule(const std::string& path, std::shared_ptr<ModuleLibrary> module);

    // Reads the registry and loads the modules it names. False, with the
    // reason in `error`, when a module cannot be loaded.
    bool load(std::string& error);

    const std::vector<RegisteredClass>& helperClasses() const { return helperClasses_; }
    const std::vector<RegisteredButton>& buttons() const { return buttons_; }

    // A new object of a helper class, for a tab (any thread once loaded; the
    // tab hands it its site on its own thread). Null when the module does
    // not make it or it takes no site.
    boost::intrusive_ptr<shim::IObjectWithSite> createHelperObject(const RegisteredClass& entry) const;
    // A maker of objects of a class registered with a module, for page
    // scripts (the module is loaded here when needed; the objects are made
    // on the page's thread). Empty, with the reason in `error`, when the
    // class has no module or it cannot be loaded. The maker uses this
    // object, which must outlive it.
    ScriptObjectMaker scriptObjectMaker(const shim::CLSID& clsid, std::string& error);
    // A maker of every helper class's objects, for the browser's tabs. The
    // makers use this object, which must outlive the tabs.
    std::vector<BrowserTab::HelperMaker> helperMakers() const;
    // The toolbar buttons of a new window, made on the window's thread; a
    // button whose target cannot be made is left out, with a line on
    // standard error.
    std::vector<std::unique_ptr<ToolbarButton>> createButtons();
    // A maker of the toolbar buttons, for the browser's tabs. The maker uses
    // this object, which must outlive the tabs.
    BrowserTab::ButtonMaker buttonMaker();

private:
    ModuleLibrary* moduleFor(const std::string& path, std::string& error);
    ModuleLibrary* loadedModule(const std::string& path) const;

    std::map<std::string, std::shared_ptr<ModuleLibrary>> modules_;
    std::vector<RegisteredClass> helperClasses_;
    std::vector<RegisteredButton> buttons_;
};

} // namespace tesvara::host
