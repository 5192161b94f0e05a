#pragma once

// The module's code linked into a test program, reached as the stand-in
// browser reaches a module: through its entry points.

#include "host/ModuleLibrary.h"
#include "platform/ie/ComServer.h"

#include <memory>

namespace tesvara::test {

inline std::shared_ptr<host::ModuleLibrary> linkedModule()
{
    host::ModuleLibrary::EntryPoints entry;
    entry.getClassObject = &DllGetClassObject;
    entry.registerServer = &DllRegisterServer;
    entry.launchFromFeed = &HalvoranLaunchFromFeed;
    return std::make_shared<host::ModuleLibrary>(entry);
}

} // namespace tesvara::test
