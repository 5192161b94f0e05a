#include "host/ModuleLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace tesvara::host {

std::string ModuleLibrary::besideProgram()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "libtesvara.so";
    std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return program.substr(0, slash + 1) + "libtesvara.so";
}

bool ModuleLibrary::load(const std::string& path)
{
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = ::dlerror();
        error_ = reason ? reason : "cannot load " + path;
        return false;
    }
    return find("DllRegisterServer", reinterpret_cast<void**>(&registerServer_))
        && find("HalvoranLaunchFromFeed", reinterpret_cast<void**>(&launchFromFeed_));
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
    return registerServer_();
}

void ModuleLibrary::launchFromFeed(const std::string& feedUrl)
{
    launchFromFeed_(feedUrl.c_str(), "", "");
}

} // namespace tesvara::host
