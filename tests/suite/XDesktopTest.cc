// test-labels: suite
// A test's hands on an X display survive the windows they name going: a
// close asked of a window that has gone is refused, and a look into it
// finds nothing, while the test program goes on. A close reaches its window
// only from a program that stays until the server has read it: one that
// hangs up at once, while the server is busy with others, may lose it.
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

// After the test headers: Xlib defines names such as None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "support/CloseRequest.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

using namespace tesvara::test;

namespace {

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

void touch(const std::string& path)
{
    std::ofstream(path).put('\n');
}

// Waits up to ten seconds for the file; a bound, never a pause.
bool waitForFile(const std::string& path)
{
    for (int look = 0; look < 2000 && !exists(path); ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return exists(path);
}

// Reaps the child once it has ended, within ten seconds; false if it has not.
bool endedWithin(pid_t child)
{
    int status = 0;
    for (int look = 0; look < 2000; ++look) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Whether the window's owner was asked to close it, once the server has
// done all it was asked.
bool askedToClose(Display* owner, Window window)
{
    XSync(owner, False);
    XEvent event{};
    return XCheckTypedWindowEvent(owner, window, ClientMessage, &event);
}

} // namespace

// Another program that asks a window to close (CLOSE_WINDOW) once told to
// (CLOSE_FOLDER/go), then ends at once, or (CLOSE_WAITS) once the server has
// read its request, as a window manager, which stays, always lets it.
TESVARA_CHILD_MAIN(AskToClose)
{
    const std::string folder = std::getenv("CLOSE_FOLDER");
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window window = std::strtoul(std::getenv("CLOSE_WINDOW"), nullptr, 10);
    XEvent event = closeRequest(display, window);
    XSync(display, False);
    touch(folder + "/connected");
    if (!waitForFile(folder + "/go"))
        return 3;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    touch(folder + "/sent");
    if (std::getenv("CLOSE_WAITS"))
        XSync(display, False);
    // No XCloseDisplay, which would wait for the server: the program ends
    // and the system closes its connection.
    std::_Exit(0);
}

TEST(XDesktop, ACloseReachesItsWindowOnlyFromAProgramThatStaysUntilTheServerHasReadIt)
{
    XvfbServer server(320, 200);
    ASSERT_TRUE(server.running()) << server.error();
    Display* owner = XOpenDisplay(server.display().c_str());
    Display* busy = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(owner && busy);
    const Window window = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 100, 80, 0, 0, 0);
    XSync(owner, False);
    for (const bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "the sender waits for the server" : "the sender hangs up at once");
        TempDir folder;
        std::map<std::string, std::string> environment{{"DISPLAY", server.display()},
                                                       {"CLOSE_FOLDER", folder.path()},
                                                       {"CLOSE_WINDOW", std::to_string(window)}};
        if (waits)
            environment["CLOSE_WAITS"] = "1";
        const pid_t sender = startChildProcess({thisProgram()}, childEnvironment("AskToClose", environment), {});
        ASSERT_GT(sender, 0);
        ASSERT_TRUE(waitForFile(folder.file("connected")));
        // The server serves another program alone meanwhile, as a busy
        // server leaves a connection unread for a while.
        XGrabServer(busy);
        XSync(busy, False);
        touch(folder.file("go"));
        const bool sent = waitForFile(folder.file("sent"));
        // The one that hangs up has gone before the server reads it again.
        bool ended = !waits && endedWithin(sender);
        XUngrabServer(busy);
        XSync(busy, False);
        ended = ended || endedWithin(sender);
        if (!ended)
            endChildProcess(sender);
        ASSERT_TRUE(sent);
        ASSERT_TRUE(ended);
        // The server reads a connection hung up with its requests unread as
        // a connection gone, and drops them; a window manager's close, or
        // requestClose's, waits for the server before its connection goes.
        EXPECT_EQ(askedToClose(owner, window), waits);
    }
    XCloseDisplay(busy);
    XCloseDisplay(owner);
}

TEST(XDesktop, AWindowThatHasGoneIsToldNotFatal)
{
    XvfbServer server(320, 200);
    ASSERT_TRUE(server.running()) << server.error();
    Display* owner = XOpenDisplay(server.display().c_str());
    ASSERT_NE(owner, nullptr);
    const Window window = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 100, 80, 0, 0, 0);
    Atom deleteWindow = XInternAtom(owner, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(owner, window, &deleteWindow, 1);
    XMapWindow(owner, window);
    XSync(owner, False);
    const XDesktop desktop(server.display());
    const std::string id = std::to_string(window);

    ASSERT_TRUE(desktop.requestClose(id));
    // The window's owner is asked, as a window manager asks it.
    XEvent event{};
    bool asked = false;
    for (int look = 0; look < 500 && !asked; ++look) {
        XSync(owner, False);
        if (XCheckTypedWindowEvent(owner, window, ClientMessage, &event))
            asked = static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(asked);
    EXPECT_NE(desktop.captureWindow(id, 0, 0, 10, 10), nullptr);

    XDestroyWindow(owner, window);
    XSync(owner, False);
    EXPECT_FALSE(desktop.requestClose(id));
    EXPECT_EQ(desktop.captureWindow(id, 0, 0, 10, 10), nullptr);
    // Still here, and the display still answers.
    EXPECT_NE(desktop.capture(0, 0, 10, 10), nullptr);
    XCloseDisplay(owner);
}
