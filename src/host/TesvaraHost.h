#pragma once

#include "host/HostOptions.h"

namespace tesvara::host {

// The stand-in browser: loads and registers the module, then drives it as a
// browser would (here: the launch of a feed) and watches the viewer.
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
};

} // namespace tesvara::host
