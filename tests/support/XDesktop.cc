/*
 * Operates and observes an X display for a test by two routes: xdotool processes search for
 * windows, read geometry and send pointer and key input, while short-lived Xlib connections ask
 * windows to close, take pictures and set monitors. Both find the display through environment_.
 * Xlib reports most failures later, through one handler for the whole process, so the methods on
 * that route ask failedSinceLastLook() before they trust a result. Window ids travel as decimal
 * text and become numbers only for Xlib.
 */
#include "support/XDesktop.h"

#include "support/ChildProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include "support/CloseRequest.h"

#include <chrono>
#include <mutex>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace tesvara::test {

namespace {

// An Xlib connection of the test's own to the display, on which a request
// that fails (on a window gone meanwhile, say) is noted for the caller
// rather than ending the program, as Xlib's default handler would. Errors
// of other connections (the program's own, in a test that runs it in
// process) go to the handler they had.
class Connection {
public:
    explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str()))
    {
        // Callers check display for null before any request; a connection that did not open has no
        // entry in failures().
        if (!display)
            return;
        std::lock_guard<std::mutex> lock(mutex());
        // Listed before the handler is set, so that note() knows the connection from its first
        // error on.
        failures()[display] = false;
        watch();
    }
    ~Connection()
    {
        if (!display)
            return;
        // Closing still processes outstanding errors, so the entry must exist until afterwards.
        // The mutex is not held here because note() takes it.
        XCloseDisplay(display);
        std::lock_guard<std::mutex> lock(mutex());
        failures().erase(display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Whether a request made since the last look failed, once the server
    // has answered them all.
    bool failedSinceLastLook()
    {
        {
            // Taken again in case the program set its own handler meanwhile.
            std::lock_guard<std::mutex> lock(mutex());
            watch();
        }
        // Waits for the server to process every request sent so far. note() may run inside this
        // call and lock the mutex, so holding it here would deadlock.
        XSync(display, False);
        std::lock_guard<std::mutex> lock(mutex());
        bool failed = false;
        // Reads the mark and clears it in one step: after one failed request the first look gives
        // true and the next false.
        std::swap(failed, failures()[display]);
        return failed;
    }

    Display* const display;

private:
    static std::mutex& mutex()
    {
        static std::mutex guard;
        return guard;
    }
    static std::map<Display*, bool>& failures()
    {
        static std::map<Display*, bool> noted;
        return noted;
    }
    static XErrorHandler& others()
    {
        static XErrorHandler handler = nullptr;
        return handler;
    }
    // With the mutex held.
    static void watch()
    {
        // The handler belongs to the whole process. When note was already set it must not be
        // stored as the other handler, or it would forward to itself without end.
        const XErrorHandler previous = XSetErrorHandler(note);
        if (previous != note)
            others() = previous;
    }
    static int note(Display* display, XErrorEvent* error)
    {
        XErrorHandler forward = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex());
            const auto found = failures().find(display);
            if (found != failures().end()) {
                found->second = true;
                return 0;
            }
            // Only copied under the mutex and called after its release, so a foreign handler may
            // take its time or cause another error.
            forward = others();
        }
        return forward ? forward(display, error) : 0;
    }
};

// The monitors setMonitors makes are named so.
const char* const monitorPrefix = "TEST-MONITOR-";

// The windows an xdotool search lists.
std::vector<std::string> searchWindows(const std::vector<std::string>& command,
                                       const std::map<std::string, std::string>& environment)
{
    std::string found;
    // The exit status is not used: a search that prints nothing gives an empty list, whether it
    // failed or found no window.
    runProgram(command, environment, &found);
    std::vector<std::string> windows;
    std::istringstream lines(found);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            windows.push_back(line);
    return windows;
}

} // namespace

std::string XDesktop::visibleWindow(const std::string& classPattern) const
{
    const std::vector<std::string> found = visibleWindows(classPattern);
    return found.empty() ? std::string() : found.front();
}

std::vector<std::string> XDesktop::visibleWindows(const std::string& classPattern) const
{
    return searchWindows({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", classPattern}, environment_);
}

std::vector<std::string> XDesktop::windows(const std::string& classPattern) const
{
    return searchWindows({"/usr/bin/xdotool", "search", "--class", classPattern}, environment_);
}

std::string XDesktop::waitForWindow(const std::string& classPattern, bool shown, double seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const std::string found = visibleWindow(classPattern);
        // Leaves when the state matches: with shown true, a found "123" makes false != true; with
        // shown false, an empty result makes true != false. At the deadline the last finding is
        // returned as it is, so the caller tells success by whether it is empty.
        if (found.empty() != shown || std::chrono::steady_clock::now() >= deadline)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool XDesktop::geometryOf(const std::string& window, Geometry& geometry) const
{
    std::string shell;
    // On failure the caller's geometry stays untouched.
    if (runProgram({"/usr/bin/xdotool", "getwindowgeometry", "--shell", window}, environment_, &shell) != 0)
        return false;
    std::istringstream lines(shell);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        // For "WIDTH=800" the sign is at index 5, so the number is read from index 6. Keys not
        // listed below are passed over.
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X")
            geometry.x = value;
        else if (key == "Y")
            geometry.y = value;
        else if (key == "WIDTH")
            geometry.width = value;
        else if (key == "HEIGHT")
            geometry.height = value;
    }
    return true;
}

void XDesktop::movePointer(int x, int y) const
{
    runProgram({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y)}, environment_);
}

bool XDesktop::click(int x, int y) const
{
    // One xdotool process moves and clicks, in that order, so no second process start lies between
    // the two.
    return runProgram({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"},
                      environment_) == 0;
}

bool XDesktop::waitUntilScreenShows(int width, int height,
                                    const std::function<bool(const shim::FrameBuffer&)>& shows, double seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // A capture that fails counts as not showing yet. The screen is looked at once even when
        // seconds is 0.
        const boost::shared_ptr<shim::FrameBuffer> screen = capture(0, 0, width, height);
        if (screen && shows(*screen))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool XDesktop::pressKey(const std::string& keysym) const
{
    return runProgram({"/usr/bin/xdotool", "key", keysym}, environment_) == 0;
}

bool XDesktop::pressKeys(const std::vector<std::string>& keysyms, int apartMilliseconds) const
{
    std::vector<std::string> command = {"/usr/bin/xdotool", "key", "--delay", std::to_string(apartMilliseconds)};
    command.insert(command.end(), keysyms.begin(), keysyms.end());
    return runProgram(command, environment_) == 0;
}

bool XDesktop::requestClose(const std::string& window) const
{
    Connection connection(environment_.at("DISPLAY"));
    if (!connection.display)
        return false;
    const Window id = static_cast<Window>(std::strtoul(window.c_str(), nullptr, 10));
    XEvent event = closeRequest(connection.display, id);
    // A zero return means only that the event could not be encoded; a window that is gone shows up
    // later as an error. Both are therefore checked, the look first so that it takes place in
    // either case.
    const bool sent = XSendEvent(connection.display, id, False, NoEventMask, &event) != 0;
    // The look waits for the server's answer, so the connection stays until
    // the server has read the request: it drops what a connection that hung
    // up left unread.
    return !connection.failedSinceLastLook() && sent;
}

boost::shared_ptr<shim::FrameBuffer> XDesktop::capture(int x, int y, int width, int height) const
{
    // An empty window name stands for the root window, which is the whole screen.
    return captureWindow(std::string(), x, y, width, height);
}

boost::shared_ptr<shim::FrameBuffer> XDesktop::captureWindow(const std::string& window, int x, int y, int width,
                                                             int height) const
{
    Connection connection(environment_.at("DISPLAY"));
    if (!connection.display)
        return nullptr;
    const Window id = window.empty() ? DefaultRootWindow(connection.display)
                                     : static_cast<Window>(std::strtoul(window.c_str(), nullptr, 10));
    // A window gone meanwhile is no picture, not the end of the test.
    XImage* image = XGetImage(connection.display, id, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // An area reaching beyond the screen is refused by the server and ends here as well, as no
    // picture.
    if (connection.failedSinceLastLook() || !image) {
        if (image)
            XDestroyImage(image);
        return nullptr;
    }
    boost::shared_ptr<shim::FrameBuffer> frame = shim::FrameBuffer::open(width, height);
    // Without a frame the loop is skipped, the image is still freed and null is returned.
    for (int row = 0; frame && row < height; ++row) {
        // XGetPixel takes care of the image's byte order. The low 24 bits are kept and the alpha
        // is set to opaque, so 0x00E6E6E6 becomes 0xFFE6E6E6.
        for (int column = 0; column < width; ++column)
            frame->row(row)[column] = 0xFF000000u | (XGetPixel(image, column, row) & 0xFFFFFFu);
    }
    XDestroyImage(image);
    return frame;
}

// Replaces the monitors of an earlier call. An empty list only removes those, which brings the
// server's own monitor back.
bool XDesktop::setMonitors(const std::vector<Geometry>& monitors) const
{
    Connection connection(environment_.at("DISPLAY"));
    Display* display = connection.display;
    if (!display)
        return false;
    const ::Window root = DefaultRootWindow(display);
    // The server's own monitor, that of its one output, steps back while a
    // monitor made here holds the output, and returns when none does.
    RROutput output = None;
    int count = 0;
    // The list is a copy on this side, so deleting monitors while going through it does not
    // disturb it.
    if (XRRMonitorInfo* infos = XRRGetMonitors(display, root, False, &count)) {
        for (int i = 0; i < count; ++i) {
            // Read before the deletion below, since a monitor from an earlier call may be the one
            // holding the output.
            if (infos[i].noutput > 0 && output == None)
                output = infos[i].outputs[0];
            char* name = XGetAtomName(display, infos[i].name);
            // True only for names that begin with the prefix, so other monitors stay.
            if (name && std::string(name).rfind(monitorPrefix, 0) == 0)
                XRRDeleteMonitor(display, root, infos[i].name);
            if (name)
                XFree(name);
        }
        XRRFreeMonitors(infos);
    }
    for (size_t i = 0; i < monitors.size(); ++i) {
        const bool first = i == 0;
        // Only the first monitor gets the output: the server takes an output away from its earlier
        // monitor when another claims it.
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, first && output != None ? 1 : 0);
        const std::string name = monitorPrefix + std::to_string(i + 1);
        monitor->name = XInternAtom(display, name.c_str(), False);
        monitor->primary = first;
        monitor->x = monitors[i].x;
        monitor->y = monitors[i].y;
        monitor->width = monitors[i].width;
        monitor->height = monitors[i].height;
        // A quarter of a millimetre a pixel.
        monitor->mwidth = monitors[i].width / 4;
        // Whole-number division: 768 pixels become 192 mm, about 102 dots per inch.
        monitor->mheight = monitors[i].height / 4;
        // The outputs array has just as many places as were allocated, none for the later
        // monitors.
        if (monitor->noutput > 0)
            monitor->outputs[0] = output;
        XRRSetMonitor(display, root, monitor);
        XRRFreeMonitors(monitor);
    }
    // One look covers all the deletions and settings above; it does not tell which of them failed.
    return !connection.failedSinceLastLook();
}

} // namespace tesvara::test
