// test-labels: platform-window
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/win/ScreenWin.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

// Expected frames are an origin and a size, while the monitors in these tests are set as left,
// top, right and bottom edges: {1600, 0, 2880, 1024} is expected as 1600, 0, 1280, 1024.
void expectFrame(const Rect& frame, float x, float y, float width, float height)
{
    EXPECT_EQ(frame.x, x);
    EXPECT_EQ(frame.y, y);
    EXPECT_EQ(frame.width, width);
    EXPECT_EQ(frame.height, height);
}

// The monitor list is shared by the whole process, so the destructor empties it again, even after
// a failed ASSERT or when the test has replaced the list meanwhile.
struct Monitors {
    explicit Monitors(const std::vector<shim::RECT>& rects) { shim::setNullDisplayMonitors(rects); }
    ~Monitors() { shim::setNullDisplayMonitors({}); }
};

} // namespace

TEST(ScreenWin, ThePrimaryMonitorAndTheForegroundWindowsMonitor)
{
    Monitors monitors({{0, 0, 1600, 900}, {-1024, 0, 0, 768}});
    expectFrame(ScreenWin::forPrimaryMonitor()->frame(), 0, 0, 1600, 900);
    // No foreground window yet.
    expectFrame(ScreenWin::forForegroundWindow()->frame(), 0, 0, 1600, 900);

    test::MessageRecorder recorder;
    // This window lies wholly on the second monitor, which spans x from -1024 to 0 and so is 0 -
    // (-1024) = 1024 wide.
    shim::HWND window = recorder.create(shim::WS_POPUP, shim::RECT{-900, 100, -500, 400});
    shim::SetForegroundWindow(window);
    expectFrame(ScreenWin::forForegroundWindow()->frame(), -1024, 0, 1024, 768);
}

TEST(ScreenWin, AFrameIsAskedForAgainAndFallsBackToTheScreen)
{
    Monitors monitors({{0, 0, 1600, 900}, {1600, 0, 2880, 1024}});
    test::MessageRecorder recorder;
    shim::HWND window = recorder.create(shim::WS_POPUP, shim::RECT{2000, 10, 2100, 20});
    shim::SetForegroundWindow(window);
    // One screen object is kept through both changes of the list below, so a size remembered from
    // its creation would fail the later checks.
    boost::shared_ptr<Screen> screen = ScreenWin::forForegroundWindow();
    expectFrame(screen->frame(), 1600, 0, 1280, 1024);
    shim::setNullDisplayMonitors({{0, 0, 1600, 900}, {1600, 0, 3520, 1200}});
    // The monitor's new mode.
    expectFrame(screen->frame(), 1600, 0, 1920, 1200);
    shim::setNullDisplayMonitors({{0, 0, 1440, 900}});
    // Its monitor is gone: the primary screen's size.
    expectFrame(screen->frame(), 0, 0, 1440, 900);
}
