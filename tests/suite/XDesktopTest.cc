// test-labels: suite
// A test's hands on an X display survive the windows they name going: a
// close asked of a window that has gone is refused, and a look into it
// finds nothing, while the test program goes on.
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

// After the test headers: Xlib defines names such as None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

using namespace tesvara::test;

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
