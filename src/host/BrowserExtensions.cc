#include "host/BrowserExtensions.h"

#include <cstdio>

namespace tesvara::host {

void BrowserExtensions::useModule(const std::string& path, std::shared_ptr<ModuleLibrary> module)
{
    modules_[path] = std::move(module);
}

ModuleLibrary* BrowserExtensions::moduleFor(const std::string& path, std::string& error)
{
    std::shared_ptr<ModuleLibrary>& module = modules_[path];
    if (!module) {
        auto loaded = std::make_shared<ModuleLibrary>();
        if (!loaded->load(path)) {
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
        if (!moduleFor(entry.serverPath, error))
            return false;
    }
    for (const RegisteredButton& entry : buttons_) {
        if (!moduleFor(entry.handler.serverPath, error))
            return false;
    }
    return true;
}

std::vector<boost::intrusive_ptr<shim::IObjectWithSite>> BrowserExtensions::createHelperObjects()
{
    std::vector<boost::intrusive_ptr<shim::IObjectWithSite>> objects;
    for (const RegisteredClass& entry : helperClasses_) {
        const auto module = modules_.find(entry.serverPath);
        void* raw = nullptr;
        if (module != modules_.end()
            && shim::SUCCEEDED(module->second->createObject(entry.clsid, shim::IID_IObjectWithSite, &raw)) && raw)
            objects.emplace_back(static_cast<shim::IObjectWithSite*>(raw), false);
    }
    return objects;
}

std::vector<std::unique_ptr<ToolbarButton>> BrowserExtensions::createButtons()
{
    std::vector<std::unique_ptr<ToolbarButton>> made;
    for (const RegisteredButton& entry : buttons_) {
        const auto module = modules_.find(entry.handler.serverPath);
        if (module == modules_.end())
            continue;
        std::string error;
        std::unique_ptr<ToolbarButton> button = ToolbarButton::create(*module->second, entry, error);
        if (button)
            made.push_back(std::move(button));
        else
            std::fprintf(stderr, "tesvara-host: %s\n", error.c_str());
    }
    return made;
}

} // namespace tesvara::host
