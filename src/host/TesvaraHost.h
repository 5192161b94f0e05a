#pragma once

#include "host/HostOptions.h"

namespace tesvara::host {

class HostScript;

// The stand-in browser: loads and registers the module, records its own
// version, then drives the module as a browser would (the launch of a feed,
// a command script with tabs and the toolbar button) and watches the viewer.
class TesvaraHost {
public:
    // Exit codes of run.
    enum Status {
        Ok = 0,
        Failed = 1,
        Usage = 2,
        // The viewer still changed when the time was up; the last frame was
        // written all the same.
        NotSettled = 3,
    };

    // Seconds of real time the viewer has to appear, and to settle.
    static constexpr double kShowSeconds = 60;
    static constexpr double kSettleSeconds = 120;

    // Sets the switches of a headless run in the environment, before the
    // stand-in layer first looks at them.
    static void prepareEnvironment(const HostOptions& options);

    int run(const HostOptions& options);

private:
    // After a launch without a script: waits for the viewer, writes the
    // snapshot asked for, and waits for the viewer to close on a display.
    int watchLaunch(const HostOptions& options);
    int runScript(const HostScript& script, const HostOptions& options);
};

} // namespace tesvara::host
