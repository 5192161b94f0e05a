#pragma once

// The host's view of the viewer window: it finds the window, lets the
// program run until the picture stops changing, and keeps what it shows.
// Everything goes through the stand-in layer (windows, the clock, idle
// waits), never through the module.

#include "platform/shim/msg/Messages.h"
#include "platform/shim/raster/FrameBuffer.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara::host {

class ViewerWatch {
public:
    // A step of the test clock between two looks at the picture.
    static constexpr double kClockStepSeconds = 0.05;

    // Windows the program showed before the watch began are not its own.
    ViewerWatch();

    // Waits, in real time, until the viewer's window is shown, or has been
    // shown since the last wait that found it (since the watch began, for
    // the first): a viewer its user closed before anyone looked came all
    // the same. False when none came in time.
    bool waitUntilShown(double realSeconds);
    // Whether a wait found the viewer, and the program's count of windows
    // shown as that wait ended (shim::mainWindowShowings).
    bool sawViewer() const { return sawViewer_; }
    unsigned showingsSeen() const { return showingsSeen_; }
    // How a settle ended.
    enum Settle {
        Settled,
        // It still changed when the time was up.
        StillChanging,
        // The viewer's window went from the screen first: its user closed
        // the viewer, or left it for the browser.
        Gone,
        // The window is shown but its picture could not be read.
        Unreadable,
    };
    // Runs the program (stepping the test clock when one is set) until the
    // process is idle and the picture has stayed the same for a few looks in
    // a row (and, under the test clock, for a few seconds of its time), the
    // time is up (`realSeconds`, and under the test clock as many seconds of
    // its time), or the window is no longer shown. The last picture is kept
    // whatever the end.
    Settle settle(double realSeconds);

    shim::HWND window() const { return window_; }
    // The last picture looked at; null before the first.
    const boost::shared_ptr<shim::FrameBuffer>& frame() const { return frame_; }
    bool writeFrame(const std::string& path) const;

private:
    boost::shared_ptr<shim::FrameBuffer> capture();
    // Lets time pass: one step of the test clock, or a short real wait.
    static void advance();

    shim::HWND window_ = nullptr;
    bool sawViewer_ = false;
    unsigned showingsSeen_;
    boost::shared_ptr<shim::FrameBuffer> frame_;
};

} // namespace tesvara::host
