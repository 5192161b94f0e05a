// test-labels: platform-module
#include "platform/ie/ComServer.h"
#include "platform/shim/registry/Registry.h"
#include "platform/win/RegistryWrappers.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"
#include "support/ScopedRegistry.h"

#include "core/utils/TextUtils.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

using namespace tesvara;
using tesvara::test::ScopedRegistry;

namespace {

const std::string kModule = tesvara::test::outputPath("libtesvara.so");

// The exit status is dropped, so a command that fails shows only in the text returned. That is why
// the caller sends stderr into the output too.
std::string run(const std::string& command)
{
    std::string output;
    tesvara::test::runProgram({"/bin/sh", "-c", command}, {}, &output);
    return output;
}

} // namespace

TEST(ModuleExports, TheModuleExportsItsEntryPointsAndNothingElse)
{
    // nm prints "address type name" for each defined dynamic symbol.
    const std::string listing = run("nm -D --defined-only '" + kModule + "' 2>&1");
    std::set<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        // A line with fewer than three fields leaves name empty. The test then stops and prints
        // the whole listing, which would hold any message from nm.
        ASSERT_FALSE(name.empty()) << listing;
        // nm marks a global symbol in the code section with T, so exported data would fail here
        // even under an expected name.
        EXPECT_EQ(type, "T") << name << " should be a function";
        names.insert(name);
    }
    const std::set<std::string> expected = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                            "DllUnregisterServer", "HalvoranIsPrivilegedURL",
                                            "HalvoranLaunchFromFeed", "HalvoranSetEffectsMode"};
    EXPECT_EQ(names, expected) << listing;
}

// Loads the module as a browser would and registers it.
TESVARA_CHILD_MAIN(RegisterThroughTheModule)
{
    // RTLD_NOW resolves every symbol during the load, so a missing one fails here with a message
    // from dlerror instead of at a later call.
    void* module = ::dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::printf("%s\n", ::dlerror());
        return 1;
    }
    typedef shim::HRESULT (*Entry)();
    typedef bool (*UrlTest)(const char*);
    // dlsym returns an untyped pointer, so the compiler can't check these signatures against the
    // module. They have to be kept equal to the exports by hand.
    Entry registerServer = reinterpret_cast<Entry>(::dlsym(module, "DllRegisterServer"));
    UrlTest privileged = reinterpret_cast<UrlTest>(::dlsym(module, "HalvoranIsPrivilegedURL"));
    if (!registerServer || !privileged)
        return 2;
    // No product site is configured here: no page is privileged, those of
    // the domains once built in neither.
    if (privileged("https://www.tesvara.com/") || privileged("http://www.halvoran.com/"))
        return 3;
    // Each failing step has its own exit code, from 1 for the load to 4 for the registration, so
    // the parent's failed comparison with 0 names the step.
    return registerServer() == shim::S_OK ? 0 : 4;
}

TEST(ModuleExports, TheLoadedModuleRegistersItsOwnPath)
{
    // The child registers in the environment of this scoped registry, and the parent reads the
    // result back below, so the object has to outlive both steps.
    ScopedRegistry registry;
    std::string output;
    ASSERT_EQ(tesvara::test::runChild("RegisterThroughTheModule", registry.childEnvironment(), &output), 0)
        << output;

    char resolved[PATH_MAX];
    // The registered path is expected in absolute form with links resolved, so the test resolves
    // its own path the same way before comparing.
    ASSERT_NE(::realpath(kModule.c_str(), resolved), nullptr);
    shim::HKEY key;
    ASSERT_EQ(regOpenKey(shim::HKEY_CLASSES_ROOT,
                         L"CLSID\\{BF1E9238-4B57-4A10-81F1-5513706C657C}\\InprocServer32", &key),
              shim::S_OK);
    std::wstring path;
    // The null name asks for the key's default value, where COM keeps the server's path. A failed
    // read does not end the test, so the key is still closed.
    EXPECT_EQ(regQueryAlloc(key, nullptr, path), shim::S_OK);
    regCloseKey(key);
    EXPECT_EQ(toUtf8(path), resolved);
}
