#pragma once

// A user's hands and eyes on an X display a test started (XvfbServer.h):
// xdotool finds windows, moves the pointer and clicks; Xlib asks windows to
// close as a window manager does and reads what the screen shows.
//
//   XDesktop desktop(server.display());
//   const std::string tab = desktop.waitForWindow("^Stand-in Browser Tab$", true, 60);
//   desktop.click(18, 16);

#include "platform/shim/raster/FrameBuffer.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tesvara::test {

class XDesktop {
public:
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };

    explicit XDesktop(const std::string& display) : environment_{{"DISPLAY", display}} {}

    // The first shown window whose class matches the pattern, or empty.
    std::string visibleWindow(const std::string& classPattern) const;
    // Every such window.
    std::vector<std::string> visibleWindows(const std::string& classPattern) const;
    // Every window of such a class, shown or not.
    std::vector<std::string> windows(const std::string& classPattern) const;
    // Waits up to the time for such a window to be shown (or, with shown
    // false, for none to be); the window, or empty.
    std::string waitForWindow(const std::string& classPattern, bool shown, double seconds) const;
    bool geometryOf(const std::string& window, Geometry& geometry) const;

    void movePointer(int x, int y) const;
    // Moves the pointer there and clicks the left button; false when
    // xdotool failed.
    bool click(int x, int y) const;
    // Presses and releases a key (an X keysym name: "Right", "Return",
    // "Escape") where the keyboard's input goes; false when xdotool failed.
    bool pressKey(const std::string& keysym) const;
    // Presses the keys one after another, each that many milliseconds after
    // the one before, as quick hands do.
    bool pressKeys(const std::vector<std::string>& keysyms, int apartMilliseconds) const;
    // Asks the window to close, as a window manager does (WM_DELETE_WINDOW);
    // false when the window has gone (or the display cannot be reached), for
    // the test to decide on. No request here ends the test program, whatever
    // became of the window it names.
    bool requestClose(const std::string& window) const;
    // What the screen shows in the rectangle; null when it cannot be read.
    boost::shared_ptr<shim::FrameBuffer> capture(int x, int y, int width, int height) const;
    // Looks at the screen's rectangle from (0, 0) every tenth of a second
    // until it shows what `shows` wants; false when it has not within the
    // time (a bound, never a pause).
    bool waitUntilScreenShows(int width, int height, const std::function<bool(const shim::FrameBuffer&)>& shows,
                              double seconds = 60) const;
    // Splits the screen into these monitors (RandR monitors of the server,
    // the first primary), as a user with several screens has them; an empty
    // list gives the screen back its one monitor. False when the server
    // refused.
    bool setMonitors(const std::vector<Geometry>& monitors) const;
    // What the window itself shows in the rectangle (of the window), as far
    // as the server keeps it where other windows cover it; null when the
    // window has gone.
    boost::shared_ptr<shim::FrameBuffer> captureWindow(const std::string& window, int x, int y, int width,
                                                       int height) const;

private:
    const std::map<std::string, std::string> environment_;
};

} // namespace tesvara::test
