#pragma once

// The X11 display: Xlib windows for the windows that are shown, XRandR
// monitors, X events turned into window messages, pixels put with XPutImage,
// and the CLIPBOARD selection. One connection for the process, opened with
// Xlib's thread support; every use holds the display's own lock.

#include "platform/shim/msg/DisplayLayer.h"

#include <functional>
#include <memory>

struct _XDisplay;

namespace tesvara::shim {

class X11Display : public DisplayLayer {
public:
    // Connects to $DISPLAY; null when no server answers.
    static X11Display* open();
    ~X11Display() override;

    _XDisplay* connection() const;
    // The X window of a window, made (not mapped) when it has none yet, with
    // the given visual and depth (null: the screen's default); 0 for an
    // unknown window. A window made already keeps its visual. On the window's
    // thread.
    unsigned long nativeWindow(HWND window, void* visual = nullptr, int depth = 0);

    bool isNull() const override { return false; }
    int eventFd() const override;
    void pump() override;

    void showWindow(HWND window, const NativeWindowDesc& desc) override;
    void hideWindow(HWND window) override;
    void moveWindow(HWND window, const RECT& rect) override;
    void destroyWindow(HWND window) override;
    void raiseWindow(HWND window) override;
    void focusWindow(HWND window) override;
    void grabPointer(HWND window) override;

    std::vector<DisplayMonitor> monitors() override;

    bool blit(HWND window, int x, int y, int width, int height, const void* pixels, int pitchBytes) override;
    bool capture(HWND window, int width, int height, std::vector<uint32_t>& pixels) override;
    bool captureScreen(const RECT& rect, std::vector<uint32_t>& pixels, HWND beneath = nullptr) override;

    bool sharesClipboard() const override { return true; }
    bool clipboardTake(const std::wstring* text) override;
    bool clipboardHasText() override;
    bool clipboardGetText(std::wstring& text) override;
    bool clipboardOwnedHere() override;

    // How long clipboardGetText waits for the owner.
    static constexpr int kClipboardTimeoutMilliseconds = 2000;

    // Runs in pump() after events were read and the connection let go,
    // before what they caused is handed on; a test holds a pumping thread
    // there. Empty: nothing runs.
    static void setAfterReadForTesting(std::function<void()> hook);
    // Runs in captureScreen while the window it looks beneath is off the
    // screen; a test clicks there. Empty: nothing runs.
    static void setWhileLookingBeneathForTesting(std::function<void()> hook);

private:
    struct State;
    explicit X11Display(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// For code that draws with X itself (GLX): the connection, null on the null
// display, and the X window of a window (see X11Display::nativeWindow).
_XDisplay* x11Connection();
unsigned long x11WindowOf(HWND window);
// The same, made with a visual of its own (an Xlib Visual*, that of a GLX
// configuration).
unsigned long x11WindowWithVisual(HWND window, void* visual, int depth);

} // namespace tesvara::shim
