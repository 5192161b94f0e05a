#pragma once

// The browser's side of the registry: the version it records for itself,
// and the extensions it finds there when it starts, as installed modules
// registered them (helper objects, toolbar buttons and the modules that
// serve their classes).

#include "platform/shim/com/Guid.h"

#include <string>
#include <vector>

namespace tesvara::host {

// A class and the module that serves it in process.
struct RegisteredClass {
    shim::CLSID clsid = shim::GUID_NULL;
    // The module file (UTF-8 path).
    std::string serverPath;
};

// A toolbar button whose presses go to a command target.
struct RegisteredButton {
    // The button's own identifier (its key's name).
    shim::GUID button = shim::GUID_NULL;
    std::wstring text;
    // The icon as the registry names it: "MODULE-PATH,NUMBER".
    std::wstring icon;
    // The command target's class.
    RegisteredClass handler;
};

class BrowserRegistry {
public:
    // The version the browser reports to the modules it loads.
    static const wchar_t kVersion[];

    // Records the browser's version. False when the registry cannot be
    // written.
    static bool recordVersion();
    // Every helper object class registered, in key order, with its module.
    // Keys whose name is no class identifier, and classes without a module,
    // are passed over.
    static std::vector<RegisteredClass> helperObjects();
    // Every toolbar button registered to be shown, in key order: those whose
    // class is the browser's toolbar-extension class and whose command
    // target's class has a module.
    static std::vector<RegisteredButton> toolbarButtons();
    // The module file registered for a class; empty when none is.
    static std::string serverPath(const shim::CLSID& clsid);
};

} // namespace tesvara::host
