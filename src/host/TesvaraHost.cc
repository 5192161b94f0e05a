#include "host/TesvaraHost.h"

#include "host/BrowserExtensions.h"
#include "host/BrowserRegistry.h"
#include "host/HostScript.h"
#include "host/ModuleLibrary.h"
#include "host/ScriptRunner.h"
#include "host/ViewerWatch.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/Messages.h"

#include <cstdio>
#include <cstdlib>

namespace tesvara::host {

void TesvaraHost::prepareEnvironment(const HostOptions& options)
{
    if (!options.headless)
        return;
    ::setenv("TESVARA_NULL_DISPLAY", "1", 1);
    ::setenv("TESVARA_SOFTWARE_RENDERING", "1", 1);
}

int TesvaraHost::run(const HostOptions& options)
{
    // The script is read whole before anything happens, so that a faulty
    // one changes nothing.
    HostScript script;
    if (!options.scriptPath.empty()) {
        std::string error;
        if (!script.load(options.scriptPath, error)) {
            std::fprintf(stderr, "tesvara-host: %s: %s\n", options.scriptPath.c_str(), error.c_str());
            return Usage;
        }
    }

    ModuleLibrary module;
    const std::string path = ModuleLibrary::besideProgram();
    if (!module.load(path)) {
        std::fprintf(stderr, "tesvara-host: %s\n", module.error().c_str());
        return Failed;
    }
    const shim::HRESULT registered = module.registerServer();
    if (registered != shim::S_OK) {
        std::fprintf(stderr, "tesvara-host: registering %s failed (0x%08X)\n", path.c_str(),
                     static_cast<unsigned>(registered));
        return Failed;
    }
    if (!BrowserRegistry::recordVersion()) {
        std::fprintf(stderr, "tesvara-host: the registry cannot be written\n");
        return Failed;
    }

    if (!options.launchFeed.empty())
        module.launchFromFeed(options.launchFeed);
    if (options.scriptPath.empty())
        return watchLaunch(options);
    return runScript(script, options);
}

int TesvaraHost::watchLaunch(const HostOptions& options)
{
    ViewerWatch viewer;
    if (!viewer.waitUntilShown(kShowSeconds)) {
        std::fprintf(stderr, "tesvara-host: the viewer did not open within %.0f s\n", kShowSeconds);
        return Failed;
    }
    // Without a display that answers, the window is on the null display,
    // where nobody could close it: the run ends as a headless one does.
    const bool headless = options.headless || shim::DisplayLayer::instance().isNull();
    int status = Ok;
    if (headless || !options.snapshotPath.empty()) {
        const bool settled = viewer.settle(kSettleSeconds);
        if (!viewer.frame()) {
            std::fprintf(stderr, "tesvara-host: the viewer's window could not be read\n");
            return Failed;
        }
        if (!settled) {
            std::fprintf(stderr, "tesvara-host: the viewer still changed after %.0f s\n", kSettleSeconds);
            status = NotSettled;
        }
        if (!options.snapshotPath.empty()) {
            if (!viewer.writeFrame(options.snapshotPath)) {
                std::fprintf(stderr, "tesvara-host: cannot write %s\n", options.snapshotPath.c_str());
                return Failed;
            }
            std::printf("%s\n", options.snapshotPath.c_str());
            std::fflush(stdout);
        }
    }
    if (!headless && status == Ok)
        viewer.waitUntilClosed();
    return status;
}

int TesvaraHost::runScript(const HostScript& script, const HostOptions& options)
{
    BrowserExtensions extensions;
    std::string error;
    if (!extensions.load(error)) {
        std::fprintf(stderr, "tesvara-host: %s\n", error.c_str());
        return Failed;
    }
    ScriptRunner runner(extensions);
    if (!runner.run(script, error)) {
        std::fprintf(stderr, "tesvara-host: %s: %s\n", options.scriptPath.c_str(), error.c_str());
        return Failed;
    }
    if (!options.snapshotPath.empty()) {
        error = runner.snapshot(options.snapshotPath);
        if (!error.empty()) {
            std::fprintf(stderr, "tesvara-host: %s\n", error.c_str());
            return Failed;
        }
        std::printf("%s\n", options.snapshotPath.c_str());
        std::fflush(stdout);
    }
    // A viewer left open on a display stays until its user closes it.
    const bool headless = options.headless || shim::DisplayLayer::instance().isNull();
    if (!headless && !runner.quitted()) {
        ViewerWatch viewer;
        if (viewer.waitUntilShown(0))
            viewer.waitUntilClosed();
    }
    return runner.wroteUnsettledSnapshot() ? NotSettled : Ok;
}

} // namespace tesvara::host
