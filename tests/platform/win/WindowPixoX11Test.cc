// test-labels: platform-window
// The software viewer window on a real X server (Xvfb, started here), with
// keys and clicks sent by xdotool.
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/win/ScreenWin.h"
#include "platform/win/WindowPixo.h"
#include "render/ProbeLayer.h"
#include "support/MessagePump.h"
#include "support/PlatformTesting.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::ProbeLayer;
using tesvara::test::runProgram;

namespace {

// Runs a shown software window against a live X server and checks its size and the input that
// reaches the root layer. Keys and clicks come from another process, so the test pumps messages
// until the last expected line is in the log, and then looks up the earlier ones with this
// exact-match search.
bool logged(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

} // namespace

TEST(WindowPixoOnX11, ARealWindowCoversTheMonitorAndTakesKeysAndClicks)
{
    test::XvfbServer server(640, 400);
    ASSERT_TRUE(server.running()) << server.error();
    // The display variables must be in place before DisplayLayer::instance() is first asked for
    // here.
    test::ScopedEnv display("DISPLAY", server.display().c_str());
    test::ScopedEnv real("TESVARA_NULL_DISPLAY", "0");
    ASSERT_FALSE(DisplayLayer::instance().isNull());

    ManualThreadQueue queue;
    std::vector<std::string> log;
    ProbeLayer root("root", &log, 0, 0, 640, 400);
    root.takesMouse = root.takesKeys = true;
    root.onDraw = [](Window* w) { w->clear(0.0f, 0.5f, 0.0f, 1.0f); };
    WindowPixo* window = new WindowPixo(ScreenWin::forPrimaryMonitor());
    window->show();
    test::coverWindowInPixels(root, 640, 400);
    window->setRootLayer(&root);
    // Keys go to the focused window, so nothing is sent until this one is in the foreground.
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return GetForegroundWindow() == window->hwnd; }));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window->hwnd, &rect));
    EXPECT_EQ(rect.right - rect.left, 640);
    EXPECT_EQ(rect.bottom - rect.top, 400);

    ASSERT_EQ(runProgram("xdotool", {"key", "ctrl+Left", "Delete"}), 0);
    // Delete's release is the last key event sent; once it is logged, both key presses checked
    // below must already be there.
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return logged(log, "root.keyUp 63272 m0"); }));
    EXPECT_TRUE(logged(log, "root.keyDown 63313 m4")) << "Control+Left while Control is held";
    EXPECT_TRUE(logged(log, "root.keyDown 63272 m0")) << "Control released by then";

    ASSERT_EQ(runProgram("xdotool", {"mousemove", "100", "100", "click", "--repeat", "2", "--delay", "50", "1"}), 0);
    // Waits for the second press of the double click, which carries n2; the first carries n1.
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return logged(log, "root.down b0 n2 m0"); }));
    EXPECT_TRUE(logged(log, "root.down b0 n1 m0"));

    // The root is a local of this test, so the window lets go of it before closing.
    window->setRootLayer(nullptr);
    window->close();
    queue.runUntilIdle();
}
