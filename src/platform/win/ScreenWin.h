#pragma once

#include "platform/shim/msg/Monitors.h"
#include "render/Screen.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

// A monitor of the display: its handle, and the monitor information as it
// was when the object was made.
class ScreenWin : public Screen {
public:
    explicit ScreenWin(shim::HMONITOR monitor);

    // The whole monitor rectangle (not the work area), asked for again; the
    // primary screen's size at (0, 0) when the monitor is gone.
    Rect frame() override;
    shim::HMONITOR monitor() const { return monitor_; }

    // The monitor of the foreground window (the primary one when there is
    // none); the viewer opens there.
    static boost::shared_ptr<Screen> forForegroundWindow();
    // The primary monitor. Any thread.
    static boost::shared_ptr<Screen> forPrimaryMonitor();

private:
    shim::HMONITOR monitor_;
    shim::MONITORINFOEXW info_;
};

} // namespace tesvara
