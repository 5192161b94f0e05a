#pragma once

// The display under the windows of the stand-in layer. Windows, queues and
// input rules live in this folder; the display shows the windows, reports
// input, lists monitors and shares the clipboard with other programs.
//
// The display is chosen once per process, at first use: the null display when
// the environment variable TESVARA_NULL_DISPLAY is set to anything but "0",
// otherwise X11 on $DISPLAY, and the null display again when no X server
// answers. The null display runs the same window and input code without X:
// its monitors are set by setNullDisplayMonitors, its input comes from
// routeInput, and what is drawn to a window is kept for captureWindowPixels.

#include "platform/shim/msg/Messages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesvara::shim {

struct DisplayMonitor {
    RECT rect;
    bool primary;
    std::wstring name;
    // The part of the monitor that panels leave to windows.
    RECT work;
};

// What the display needs to make a native window.
struct NativeWindowDesc {
    RECT rect;
    std::wstring title;
    std::wstring className;
    DWORD style;
    HWND owner;
    DWORD exStyle;
};

class DisplayLayer {
public:
    static DisplayLayer& instance();
    // The display when it was chosen already, else null.
    static DisplayLayer* existing();

    virtual ~DisplayLayer() {}
    virtual bool isNull() const = 0;

    // --- Events ----------------------------------------------------------------
    // Readable while events may be waiting; -1 when there is nothing to poll.
    virtual int eventFd() const = 0;
    // Reads what the display has without blocking, and turns it into
    // messages (routeInput, paints, moves, close commands). Any thread.
    virtual void pump() = 0;

    // --- Windows (the window's thread) -------------------------------------------
    virtual void showWindow(HWND window, const NativeWindowDesc& desc) = 0;
    virtual void hideWindow(HWND window) = 0;
    virtual void moveWindow(HWND window, const RECT& rect) = 0;
    virtual void destroyWindow(HWND window) = 0;
    virtual void raiseWindow(HWND window) = 0;
    virtual void focusWindow(HWND window) = 0;
    // Sends all pointer input to the window while it holds the capture
    // (null ends it). Any thread.
    virtual void grabPointer(HWND) {}

    // --- Monitors (any thread) -----------------------------------------------------
    // Exactly one is primary; never empty.
    virtual std::vector<DisplayMonitor> monitors() = 0;

    // --- Pixels --------------------------------------------------------------------
    // Copies 32-bit pixels (memory order blue, green, red, alpha) to the window
    // at (x, y) in window coordinates. False when the window is not shown.
    virtual bool blit(HWND window, int x, int y, int width, int height, const void* pixels,
                      int pitchBytes) = 0;
    // The window's pixels in the same layout (alpha 255), width × height.
    virtual bool capture(HWND window, int width, int height, std::vector<uint32_t>& pixels) = 0;
    // What the screen shows in the rectangle, in the same layout (alpha 255);
    // with `beneath`, what it shows there without that window, taken off the
    // screen for the look (a window the program stacks itself: a layered
    // popup) while its input stays its own. The null display's screen is
    // black.
    virtual bool captureScreen(const RECT& rect, std::vector<uint32_t>& pixels, HWND beneath = nullptr) = 0;

    // --- Clipboard -------------------------------------------------------------------
    // False for the null display, whose clipboard is the process's own.
    virtual bool sharesClipboard() const = 0;
    // Takes the clipboard for this process, holding the text (or nothing when
    // text is null). The calling thread's loop then answers other programs.
    virtual bool clipboardTake(const std::wstring* text) = 0;
    virtual bool clipboardHasText() = 0;
    // Waits for the owner's answer with a time-out, serving events meanwhile.
    virtual bool clipboardGetText(std::wstring& text) = 0;
    virtual bool clipboardOwnedHere() = 0;
};

// --- What a display reports (any thread) -------------------------------------------
// The window needs painting (with its background erased).
void displayExposed(HWND window);
// The window now has this screen rectangle: WM_MOVE and WM_SIZE for changes.
void displayMoved(HWND window, const RECT& rect);
// The user asked to close the window: the system close command is posted.
void displayCloseRequested(HWND window);
// The window got the focus; it becomes the foreground window.
void displayActivated(HWND window);

// Whether windows may be drawn with OpenGL: false when the environment
// variable TESVARA_SOFTWARE_RENDERING is set to anything but "0" (headless
// runs), so that only the software back end is chosen.
bool openGLAllowed();

// --- Null display ----------------------------------------------------------------
// The monitors of the null display; the first is the primary. An empty list
// restores the single 1280x1024 monitor at (0, 0).
void setNullDisplayMonitors(const std::vector<RECT>& monitors);
// The same with a work area for each monitor (panels take the rest).
void setNullDisplayMonitors(const std::vector<RECT>& monitors, const std::vector<RECT>& workAreas);

} // namespace tesvara::shim
