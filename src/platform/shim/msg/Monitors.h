#pragma once

// Monitors and screen metrics of the stand-in layer, from the display
// (XRandR monitors on X11; the list set by setNullDisplayMonitors on the null
// display). Coordinates are the display's screen coordinates. Any thread.

#include "platform/shim/msg/Messages.h"

namespace tesvara::shim {

struct MonitorHandle;
// Names a monitor of the current list; a handle whose monitor went away
// fails GetMonitorInfoW.
typedef MonitorHandle* HMONITOR;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;

constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    // What panels leave of the monitor (on X11: _NET_WORKAREA).
    RECT rcWork;
    DWORD dwFlags;
};

struct MONITORINFOEXW : MONITORINFO {
    wchar_t szDevice[32];
};

// The monitor with the largest share of the window's rectangle; `flags` says
// what answers when it touches none (and for a null window).
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
// cbSize must be sizeof(MONITORINFO) or sizeof(MONITORINFOEXW); the device
// name is the display's name of the monitor.
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CMONITORS = 80;
// Screen sizes are those of the primary monitor.
int GetSystemMetrics(int index);
UINT GetDoubleClickTime();

} // namespace tesvara::shim
