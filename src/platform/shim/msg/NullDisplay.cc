/*
 * Keeps one pixel buffer in memory for each shown window, plus a replaceable monitor list, both
 * guarded by one mutex. showWindow creates a window's surface, moveWindow resizes it and
 * destroyWindow drops it; in between, blit writes into it and capture copies it out. Drawing to or
 * capturing a window without a surface returns false.
 */
#include "platform/shim/msg/NullDisplay.h"

#include <algorithm>
#include <cstring>

namespace tesvara::shim {

namespace {

std::vector<DisplayMonitor> defaultMonitors()
{
    return {DisplayMonitor{RECT{0, 0, 1280, 1024}, true, L"NULL1", RECT{0, 0, 1280, 1024}}};
}

} // namespace

NullDisplay::NullDisplay() : monitors_(defaultMonitors()) {}

// The caller must hold mutex_. A move that keeps the size keeps the pixels: going from (0, 0, 100,
// 50) to (10, 10, 110, 60) changes nothing here. Any other size discards the old content and
// refills the buffer.
void NullDisplay::resize(Surface& surface, const RECT& rect)
{
    int width = std::max<int>(0, rect.right - rect.left);
    int height = std::max<int>(0, rect.bottom - rect.top);
    if (width == surface.width && height == surface.height)
        return;
    surface.width = width;
    surface.height = height;
    surface.pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
}

void NullDisplay::showWindow(HWND window, const NativeWindowDesc& desc)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Indexing the map creates the surface on first show; showing again at the same size leaves
    // the drawn pixels alone.
    resize(surfaces_[window], desc.rect);
}

void NullDisplay::moveWindow(HWND window, const RECT& rect)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(window);
    if (it != surfaces_.end())
        resize(it->second, rect);
}

void NullDisplay::destroyWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(mutex_);
    surfaces_.erase(window);
}

std::vector<DisplayMonitor> NullDisplay::monitors()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so callers can walk it while setMonitors replaces the
    // list.
    return monitors_;
}

void NullDisplay::setMonitors(const std::vector<RECT>& monitors, const std::vector<RECT>& workAreas)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty list restores the default monitor, so the list never becomes empty.
    if (monitors.empty()) {
        monitors_ = defaultMonitors();
        return;
    }
    monitors_.clear();
    // The first entry becomes the primary monitor and names count from one, so the second is
    // NULL2. A monitor without a matching work area uses its full rectangle.
    for (size_t i = 0; i < monitors.size(); ++i)
        monitors_.push_back(DisplayMonitor{monitors[i], i == 0, L"NULL" + std::to_wstring(i + 1),
                                           i < workAreas.size() ? workAreas[i] : monitors[i]});
}

bool NullDisplay::blit(HWND window, int x, int y, int width, int height, const void* pixels, int pitchBytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(window);
    if (it == surfaces_.end() || !pixels)
        return false;
    Surface& surface = it->second;
    // Only the part inside the window is kept.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(surface.width, x + width), y1 = std::min(surface.height, y + height);
    for (int row = y0; row < y1; ++row) {
        // Skips the source rows and pixels cut off at the top and left. With x = -10, x0 is 0 and
        // each row starts 10 pixels, or 40 bytes, in.
        const auto* source = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(row - y) * pitchBytes
            + static_cast<size_t>(x0 - x) * 4;
        uint32_t* target = &surface.pixels[static_cast<size_t>(row) * surface.width + x0];
        if (x1 > x0)
            std::memcpy(target, source, static_cast<size_t>(x1 - x0) * 4);
        // Stored pixels always have their high byte set, whatever the source held there.
        for (int col = x0; col < x1; ++col)
            surface.pixels[static_cast<size_t>(row) * surface.width + col] |= 0xFF000000u;
    }
    return true;
}

bool NullDisplay::captureScreen(const RECT& rect, std::vector<uint32_t>& pixels, HWND)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    return true;
}

bool NullDisplay::capture(HWND window, int width, int height, std::vector<uint32_t>& pixels)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(window);
    if (it == surfaces_.end() || width <= 0 || height <= 0)
        return false;
    const Surface& surface = it->second;
    // The result has the requested size, not the surface's. A 4 by 4 request on a 2 by 2 surface
    // copies 4 pixels and leaves 12 at the fill value.
    pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    for (int row = 0; row < std::min(height, surface.height); ++row) {
        for (int col = 0; col < std::min(width, surface.width); ++col)
            pixels[static_cast<size_t>(row) * width + col] = surface.pixels[static_cast<size_t>(row) * surface.width + col];
    }
    return true;
}

} // namespace tesvara::shim
