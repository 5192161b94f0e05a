/*
 * Starts openbox on a display and holds the constructor until it has announced itself there, has
 * ended, or has used up its time. An empty error_ stands for success, and a positive pid_ for a
 * child still to be ended, which lets the constructor and the destructor share end().
 */
#include "support/WindowManager.h"

#include "support/ChildProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/wait.h>

#include <chrono>
#include <map>
#include <thread>

namespace tesvara::test {

namespace {

// Whether a window manager that follows the desktop conventions has taken
// the display: it names its own check window on the root.
bool managerPresent(const std::string& display)
{
    // A display that cannot be opened counts as not managed yet, so the constructor's loop tries
    // again.
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return false;
    const Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reading a property that does not exist succeeds too, with type None and no items, hence the
    // checks of type and count.
    const bool present = XGetWindowProperty(connection, DefaultRootWindow(connection), check, 0, 1, False,
                                            XA_WINDOW, &type, &format, &count, &after, &data) == Success
                         && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(connection);
    return present;
}

} // namespace

WindowManager::WindowManager(const std::string& display)
{
    const std::map<std::string, std::string> environment = {{"DISPLAY", display},
                                                            {"HOME", home_.path()},
                                                            {"XDG_CONFIG_HOME", home_.file("config")},
                                                            {"XDG_CACHE_HOME", home_.file("cache")},
                                                            {"XDG_DATA_HOME", home_.file("data")}};
    // What it says goes nowhere, and it ends with the test program.
    pid_ = startChildProcess({"openbox", "--sm-disable"}, environment, ChildStreams{});
    if (pid_ < 0) {
        error_ = "openbox could not be started (is it installed? see scripts/install-deps)";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
    while (!managerPresent(display)) {
        int status = 0;
        // Zero means it still runs. Once its pid is returned the child is reaped and the number
        // may be reused, so it is forgotten. The status is the raw wait status: exit code 1 reads
        // as 256.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "openbox ended as it started; status " + std::to_string(status);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = "openbox did not take the display";
            // Ended at once, so a failed start leaves no process on the display.
            end();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

WindowManager::~WindowManager()
{
    // Runs before home_ is destroyed, so the program's folder outlasts it.
    end();
}

void WindowManager::end()
{
    if (pid_ <= 0)
        return;
    endChildProcess(pid_);
    pid_ = -1;
}

} // namespace tesvara::test
