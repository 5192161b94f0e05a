#pragma once

// The display of tests and headless runs: nothing leaves the process.
// Windows keep the pixels drawn to them; monitors are a settable list; input
// arrives only through routeInput; the clipboard is the process's own.

#include "platform/shim/msg/DisplayLayer.h"

#include <map>
#include <mutex>

namespace tesvara::shim {

class NullDisplay : public DisplayLayer {
public:
    NullDisplay();

    bool isNull() const override { return true; }
    int eventFd() const override { return -1; }
    void pump() override {}

    void showWindow(HWND window, const NativeWindowDesc& desc) override;
    void hideWindow(HWND) override {}
    void moveWindow(HWND window, const RECT& rect) override;
    void destroyWindow(HWND window) override;
    void raiseWindow(HWND) override {}
    void focusWindow(HWND) override {}

    std::vector<DisplayMonitor> monitors() override;
    void setMonitors(const std::vector<RECT>& monitors, const std::vector<RECT>& workAreas);

    bool blit(HWND window, int x, int y, int width, int height, const void* pixels, int pitchBytes) override;
    bool capture(HWND window, int width, int height, std::vector<uint32_t>& pixels) override;
    bool captureScreen(const RECT& rect, std::vector<uint32_t>& pixels, HWND beneath = nullptr) override;

    bool sharesClipboard() const override { return false; }
    bool clipboardTake(const std::wstring*) override { return false; }
    bool clipboardHasText() override { return false; }
    bool clipboardGetText(std::wstring&) override { return false; }
    bool clipboardOwnedHere() override { return false; }

private:
    struct Surface {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };

    void resize(Surface& surface, const RECT& rect);

    std::mutex mutex_;
    std::vector<DisplayMonitor> monitors_;
    std::map<HWND, Surface> surfaces_;
};

} // namespace tesvara::shim
