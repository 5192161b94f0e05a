/*
 * Wraps a monitor handle and reads the rectangle anew at each frame() call, so a change of
 * resolution or position is seen. The factories only differ in the window they ask about.
 */
#include "platform/win/ScreenWin.h"

namespace tesvara {

ScreenWin::ScreenWin(shim::HMONITOR monitor) : monitor_(monitor), info_()
{
    // The size tells GetMonitorInfoW which structure it is filling, so it must be set first.
    info_.cbSize = sizeof info_;
    shim::GetMonitorInfoW(monitor_, &info_);
}

Rect ScreenWin::frame()
{
    shim::MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!shim::GetMonitorInfoW(monitor_, &info)) {
        return Rect(0.0f, 0.0f, static_cast<float>(shim::GetSystemMetrics(shim::SM_CXSCREEN)),
                    static_cast<float>(shim::GetSystemMetrics(shim::SM_CYSCREEN)));
    }
    const shim::RECT& r = info.rcMonitor;
    // A second monitor spanning 1920 to 3840 gives x 1920 and width 1920.
    return Rect(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                static_cast<float>(r.bottom - r.top));
}

boost::shared_ptr<Screen> Screen::forForegroundWindow()
{
    return ScreenWin::forForegroundWindow();
}

boost::shared_ptr<Screen> Screen::forPrimaryMonitor()
{
    return ScreenWin::forPrimaryMonitor();
}

boost::shared_ptr<Screen> ScreenWin::forForegroundWindow()
{
    return boost::shared_ptr<Screen>(
        new ScreenWin(shim::MonitorFromWindow(shim::GetForegroundWindow(), shim::MONITOR_DEFAULTTOPRIMARY)));
}

boost::shared_ptr<Screen> ScreenWin::forPrimaryMonitor()
{
    // No window matches null, so the flag alone picks the monitor.
    return boost::shared_ptr<Screen>(new ScreenWin(shim::MonitorFromWindow(nullptr, shim::MONITOR_DEFAULTTOPRIMARY)));
}

} // namespace tesvara
