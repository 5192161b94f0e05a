/*
 * Loads the modules that the registry names, one per path, and turns the registered entries into
 * makers for tabs and scripts. load() comes first: it fills the lists and the module map that the
 * helper and button makers read without loading anything themselves. scriptObjectMaker alone looks
 * up a class on demand and loads its module if needed.
 */
#include "host/BrowserExtensions.h"

#include <cstdio>

namespace tesvara::host {

void BrowserExtensions::useModule(const std::string& path, std::shared_ptr<ModuleLibrary> module)
{
    // Call this before load() with the same path text as the registry gives; moduleFor then finds
    // the entry filled and opens no file.
    modules_[path] = std::move(module);
}

ModuleLibrary* BrowserExtensions::moduleFor(const std::string& path, std::string& error)
{
    std::shared_ptr<ModuleLibrary>& module = modules_[path];
    if (!module) {
        auto loaded = std::make_shared<ModuleLibrary>();
        if (!loaded->load(path)) {
            // The lookup above added an empty entry. Erasing it ends the life of the reference
            // `module`, so the error is read from `loaded`.
            modules_.erase(path);
            error = loaded->error();
            return nullptr;
        }
        module = loaded;
    }
    return module.get();
}

bool BrowserExtensions::load(std::string& error)
{
    helperClasses_ = BrowserRegistry::helperObjects();
    buttons_ = BrowserRegistry::toolbarButtons();
    for (const RegisteredClass& entry : helperClasses_) {
        // The first failure ends the loading; the lists and the modules loaded so far are kept.
        if (!moduleFor(entry.serverPath, error))
            return false;
    }
    for (const RegisteredButton& entry : buttons_) {
        if (!moduleFor(entry.handler.serverPath, error))
            return false;
    }
    return true;
}

ModuleLibrary* BrowserExtensions::loadedModule(const std::string& path) const
{
    const auto found = modules_.find(path);
    return found == modules_.end() ? nullptr : found->second.get();
}

boost::intrusive_ptr<shim::IObjectWithSite> BrowserExtensions::createHelperObject(const RegisteredClass& entry) const
{
    ModuleLibrary* module = loadedModule(entry.serverPath);
    void* raw = nullptr;
    if (!module || shim::FAILED(module->createObject(entry.clsid, shim::IID_IObjectWithSite, &raw)) || !raw)
        return nullptr;
    // False takes over the reference that createObject already counted; adding another would keep
    // the object alive for good.
    return boost::intrusive_ptr<shim::IObjectWithSite>(static_cast<shim::IObjectWithSite*>(raw), false);
}

ScriptObjectMaker BrowserExtensions::scriptObjectMaker(const shim::CLSID& clsid, std::string& error)
{
    const std::string path = BrowserRegistry::serverPath(clsid);
    if (path.empty()) {
        error = "the class is not registered";
        return ScriptObjectMaker();
    }
    ModuleLibrary* module = moduleFor(path, error);
    if (!module)
        return ScriptObjectMaker();
    // The maker holds a bare module pointer, kept valid by the map in this object. On failure
    // `object` is left as it was and the caller gets the code.
    return [module, clsid](boost::intrusive_ptr<shim::IUnknown>& object) {
        void* raw = nullptr;
        const shim::HRESULT hr = module->createObject(clsid, shim::IID_IUnknown, &raw);
        if (shim::SUCCEEDED(hr) && raw)
            object = boost::intrusive_ptr<shim::IUnknown>(static_cast<shim::IUnknown*>(raw), false);
        return hr;
    };
}

std::vector<BrowserTab::HelperMaker> BrowserExtensions::helperMakers() const
{
    std::vector<BrowserTab::HelperMaker> makers;
    for (const RegisteredClass& entry : helperClasses_) {
        // The entry is captured by value, so a later load() that refills the list does not disturb
        // makers already handed out.
        makers.push_back([this, entry]() -> boost::intrusive_ptr<shim::IUnknown> {
            return createHelperObject(entry);
        });
    }
    return makers;
}

std::vector<std::unique_ptr<ToolbarButton>> BrowserExtensions::createButtons()
{
    std::vector<std::unique_ptr<ToolbarButton>> made;
    for (const RegisteredButton& entry : buttons_) {
        ModuleLibrary* module = loadedModule(entry.handler.serverPath);
        if (!module)
            continue;
        std::string error;
        std::unique_ptr<ToolbarButton> button = ToolbarButton::create(*module, entry, error);
        if (button)
            made.push_back(std::move(button));
        else
            std::fprintf(stderr, "tesvara-host: %s\n", error.c_str());
    }
    return made;
}

BrowserTab::ButtonMaker BrowserExtensions::buttonMaker()
{
    // Each call builds a new set from the buttons listed at that moment, so no two windows share a
    // button.
    return [this] { return createButtons(); };
}

} // namespace tesvara::host
