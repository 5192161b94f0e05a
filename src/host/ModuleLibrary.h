#pragma once

// The module as the browser sees it: a shared library loaded at run time and
// reached only through its exported C entry points.

#include "platform/shim/com/ComResults.h"
#include "platform/shim/com/Guid.h"

#include <string>

namespace tesvara::host {

class ModuleLibrary {
public:
    typedef shim::HRESULT (*GetClassObjectFunction)(shim::REFCLSID, shim::REFIID, void**);
    typedef shim::HRESULT (*RegisterServerFunction)();
    typedef void (*LaunchFromFeedFunction)(const char*, const char*, const char*);

    // The entry points the host calls.
    struct EntryPoints {
        GetClassObjectFunction getClassObject = nullptr;
        RegisterServerFunction registerServer = nullptr;
        LaunchFromFeedFunction launchFromFeed = nullptr;
    };

    ModuleLibrary() = default;
    // A module already in the process (tests link the module's code).
    explicit ModuleLibrary(const EntryPoints& entryPoints) : entry_(entryPoints) {}
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;
    // The module stays loaded: its program thread runs until the process ends.
    ~ModuleLibrary() = default;

    // The module file beside the running program.
    static std::string besideProgram();

    // Loads the module and finds the entry points the host calls. False, with
    // the reason in error(), when it cannot be loaded or lacks one.
    bool load(const std::string& path);
    const std::string& error() const { return error_; }

    // DllRegisterServer.
    shim::HRESULT registerServer();
    // HalvoranLaunchFromFeed with no item to select.
    void launchFromFeed(const std::string& feedUrl);
    // A new object of the class, as interface iid, made by the class object
    // DllGetClassObject hands out (IClassFactory::CreateInstance).
    shim::HRESULT createObject(shim::REFCLSID clsid, shim::REFIID iid, void** object) const;

private:
    bool find(const char* name, void** out);

    void* handle_ = nullptr;
    EntryPoints entry_;
    std::string error_;
};

} // namespace tesvara::host
