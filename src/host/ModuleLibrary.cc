/*
 * Loads the module and passes the host's calls on through function pointers looked up in it.
 * Unless the pointers came with the constructor, load() has to come first: until then registration
 * and object creation return E_FAIL, and a feed launch does nothing.
 */
#include "host/ModuleLibrary.h"

#include "platform/shim/com/ClassFactory.h"

#include <boost/intrusive_ptr.hpp>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace tesvara::host {

std::string ModuleLibrary::besideProgram()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "libtesvara.so";
    std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return program.substr(0, slash + 1) + "libtesvara.so";
}

bool ModuleLibrary::load(const std::string& path)
{
    // RTLD_NOW makes an unresolved function fail here, with a reason, rather than at its first
    // call.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = ::dlerror();
        error_ = reason ? reason : "cannot load " + path;
        return false;
    }
    // Stops at the first missing name; pointers found before it stay set although load() returns
    // false.
    return find("DllGetClassObject", reinterpret_cast<void**>(&entry_.getClassObject))
        && find("DllRegisterServer", reinterpret_cast<void**>(&entry_.registerServer))
        && find("HalvoranLaunchFromFeed", reinterpret_cast<void**>(&entry_.launchFromFeed));
}

bool ModuleLibrary::find(const char* name, void** out)
{
    *out = ::dlsym(handle_, name);
    if (!*out)
        error_ = std::string("the module does not export ") + name;
    return *out != nullptr;
}

shim::HRESULT ModuleLibrary::registerServer()
{
    return entry_.registerServer ? entry_.registerServer() : shim::E_FAIL;
}

void ModuleLibrary::launchFromFeed(const std::string& feedUrl)
{
    if (entry_.launchFromFeed)
        entry_.launchFromFeed(feedUrl.c_str(), "", "");
}

shim::HRESULT ModuleLibrary::createObject(shim::REFCLSID clsid, shim::REFIID iid, void** object) const
{
    if (!object)
        return shim::E_POINTER;
    *object = nullptr;
    if (!entry_.getClassObject)
        return shim::E_FAIL;
    void* raw = nullptr;
    const shim::HRESULT hr = entry_.getClassObject(clsid, shim::IID_IClassFactory, &raw);
    if (shim::FAILED(hr))
        return hr;
    if (!raw)
        return shim::E_UNEXPECTED;
    // "false" takes over the reference the module already counted for us; adding another would
    // leak the factory.
    const boost::intrusive_ptr<shim::IClassFactory> factory(static_cast<shim::IClassFactory*>(raw), false);
    return factory->CreateInstance(nullptr, iid, object);
}

} // namespace tesvara::host
