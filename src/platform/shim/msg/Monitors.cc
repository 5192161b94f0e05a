/*
 * Answers the monitor queries from the list that DisplayLayer holds, fetched anew by each call
 * that needs it. A monitor's handle is just its place in that list plus one, so no handle table is
 * kept and GetMonitorInfoW turns the number back into an index. The window, rectangle and point
 * lookups all end in monitorFor, which tries overlap first, then containment, then the fallback
 * chosen by the flags.
 */
#include "platform/shim/msg/Monitors.h"

#include "platform/shim/msg/DisplayLayer.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace tesvara::shim {

namespace {

// Adding one keeps the first monitor from getting a null handle: index 0 becomes 1, index 2
// becomes 3.
HMONITOR handleOf(size_t index)
{
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1));
}

// With no monitor marked primary, or an empty list, this gives 0. For an empty list that makes
// handle 1, which GetMonitorInfoW rejects because it exceeds the list size.
size_t primaryIndex(const std::vector<DisplayMonitor>& monitors)
{
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary)
            return i;
    }
    return 0;
}

int64_t overlap(const RECT& a, const RECT& b)
{
    int64_t w = std::min<int64_t>(a.right, b.right) - std::max<int64_t>(a.left, b.left);
    int64_t h = std::min<int64_t>(a.bottom, b.bottom) - std::max<int64_t>(a.top, b.top);
    // Both sides must be positive before multiplying: two gaps of -100 would otherwise yield an
    // area of 10000.
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from the rectangle to the monitor (0 when they touch).
int64_t distance(const RECT& a, const RECT& m)
{
    int64_t dx = std::max<int64_t>({0, int64_t(m.left) - a.right, int64_t(a.left) - m.right});
    int64_t dy = std::max<int64_t>({0, int64_t(m.top) - a.bottom, int64_t(a.top) - m.bottom});
    return dx * dx + dy * dy;
}

HMONITOR monitorFor(const RECT& rect, DWORD flags)
{
    std::vector<DisplayMonitor> monitors = DisplayLayer::instance().monitors();
    int64_t best = 0;
    size_t bestIndex = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        int64_t area = overlap(rect, monitors[i].rect);
        // The strict comparison lets the earlier monitor win when two shares are equal.
        if (area > best) {
            best = area;
            bestIndex = i;
        }
    }
    if (best > 0)
        return handleOf(bestIndex);
    // A point or an empty rectangle inside a monitor.
    for (size_t i = 0; i < monitors.size(); ++i) {
        const RECT& m = monitors[i].rect;
        // Right and bottom edges are exclusive, so with monitors spanning 0 to 1280 and 1280 to
        // 2560, x = 1280 belongs to the second alone.
        if (rect.left >= m.left && rect.left < m.right && rect.top >= m.top && rect.top < m.bottom)
            return handleOf(i);
    }
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return handleOf(primaryIndex(monitors));
    if (flags == MONITOR_DEFAULTTONEAREST) {
        size_t nearest = 0;
        for (size_t i = 1; i < monitors.size(); ++i) {
            if (distance(rect, monitors[i].rect) < distance(rect, monitors[nearest].rect))
                nearest = i;
        }
        return handleOf(nearest);
    }
    return nullptr;
}

} // namespace

HMONITOR MonitorFromWindow(HWND window, DWORD flags)
{
    RECT rect;
    // Without a rectangle nothing can be nearest, so MONITOR_DEFAULTTONEAREST gets the primary
    // monitor too.
    if (!GetWindowRect(window, &rect)) {
        if (flags == MONITOR_DEFAULTTONULL)
            return nullptr;
        return handleOf(primaryIndex(DisplayLayer::instance().monitors()));
    }
    return monitorFor(rect, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags)
{
    if (!rect)
        return nullptr;
    return monitorFor(*rect, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    return monitorFor(RECT{point.x, point.y, point.x, point.y}, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info)
{
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW)))
        return FALSE;
    size_t index = reinterpret_cast<uintptr_t>(monitor);
    std::vector<DisplayMonitor> monitors = DisplayLayer::instance().monitors();
    if (index == 0 || index > monitors.size())
        return FALSE;
    const DisplayMonitor& m = monitors[index - 1];
    info->rcMonitor = m.rect;
    info->rcWork = m.work;
    // Comparing with primaryIndex rather than reading m.primary reports the first monitor as
    // primary when none is marked.
    info->dwFlags = index - 1 == primaryIndex(monitors) ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(MONITORINFOEXW)) {
        auto* extended = static_cast<MONITORINFOEXW*>(info);
        // At most 31 characters are copied, leaving the last of the 32 for the terminator.
        size_t n = std::min<size_t>(m.name.size(), 31);
        std::wmemcpy(extended->szDevice, m.name.c_str(), n);
        extended->szDevice[n] = L'\0';
    }
    return TRUE;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        std::vector<DisplayMonitor> monitors = DisplayLayer::instance().monitors();
        const RECT& r = monitors[primaryIndex(monitors)].rect;
        return index == SM_CXSCREEN ? r.right - r.left : r.bottom - r.top;
    }
    case SM_CXDOUBLECLK:
        return kDoubleClickWidth;
    case SM_CYDOUBLECLK:
        return kDoubleClickHeight;
    case SM_CMONITORS:
        return static_cast<int>(DisplayLayer::instance().monitors().size());
    default:
        return 0;
    }
}

UINT GetDoubleClickTime()
{
    return kDoubleClickMilliseconds;
}

} // namespace tesvara::shim
