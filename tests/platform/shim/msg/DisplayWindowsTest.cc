// test-labels: platform-window
// Windows on the null display: showing, placing, monitors, focus, owners,
// pixels and what a display reports.
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/Monitors.h"
#include "platform/shim/msg/WindowPixels.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara::shim;
using tesvara::test::MessageRecorder;

namespace {

// Exercises the shim's window calls against the null display, where monitors are plain rectangles
// set by the test. Windows are created through a MessageRecorder, changed by Win32-style calls or
// by reports from the display, and pumped; the recorded messages, rectangles or pixels are then
// compared. A clear() after a pump drops the messages of the setup, so that the next comparison
// sees the step under test. The monitor layout is set outside any window, so tests that need one
// hold a TwoMonitors while they run.
const RECT kLeft{0, 0, 1280, 1024};
const RECT kRight{1280, 0, 3200, 1080};

// Two monitors for the life of the object.
struct TwoMonitors {
    TwoMonitors() { setNullDisplayMonitors({kLeft, kRight}); }
    // Runs even when the test has replaced the layout midway, so later tests don't start with its
    // monitors.
    ~TwoMonitors() { setNullDisplayMonitors({}); }
};

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT monitorRect(HMONITOR monitor)
{
    MONITORINFO info{};
    // The call tells the structure's form by its size, so this must be set first.
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return info.rcMonitor;
}

} // namespace

TEST(DisplayWindows, TheNullDisplayIsChosenForTests)
{
    EXPECT_TRUE(DisplayLayer::instance().isNull());
    EXPECT_EQ(DisplayLayer::instance().eventFd(), -1);
}

TEST(DisplayWindows, ShowingPlacesPaintsAndHides)
{
    MessageRecorder recorder;
    // The corners are left, top, right, bottom: a window of 100 by 50 at (10, 20), the numbers
    // checked below.
    HWND window = recorder.create(WS_POPUP, RECT{10, 20, 110, 70});
    recorder.pumpPending();
    EXPECT_TRUE(recorder.records().empty()) << "nothing before the first show";
    // The result is whether the window was visible before, not whether the call worked.
    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(window));
    recorder.pumpPending();
    ASSERT_EQ(recorder.messages(), (std::vector<UINT>{WM_MOVE, WM_SIZE, WM_PAINT, WM_ERASEBKGND}));
    EXPECT_EQ(recorder.records()[0].lParam, static_cast<LPARAM>(MAKELONG(10, 20)));
    EXPECT_EQ(recorder.records()[1].lParam, static_cast<LPARAM>(MAKELONG(100, 50)));
    EXPECT_EQ(recorder.records()[1].wParam, SIZE_RESTORED);

    recorder.clear();
    EXPECT_TRUE(ShowWindow(window, SW_SHOW)) << "it was visible";
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(ShowWindow(window, SW_HIDE));
    ShowWindow(window, SW_SHOW);
    recorder.pumpPending();
    // Move and size were told at the first show; hiding and showing again only calls for a new
    // paint.
    EXPECT_EQ(recorder.messages(), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND})) << "placed once only";
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & (WS_POPUP | WS_VISIBLE), static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
}

TEST(DisplayWindows, MovingTellsOnlyWhatChanged)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, RECT{0, 0, 100, 100});
    ShowWindow(window, SW_SHOW);
    recorder.pumpPending();
    recorder.clear();
    MoveWindow(window, 5, 5, 100, 100, TRUE);
    // SWP_NOMOVE makes the zero position count for nothing: the window stays at (5, 5) and only
    // its size changes.
    SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(window, nullptr, 5, 5, 300, 200, SWP_NOZORDER); // no change
    recorder.pumpPending();
    // The arguments bound a range of message numbers, which leaves out any paints caused by the
    // resize.
    EXPECT_EQ(recorder.messages(WM_MOVE, WM_SIZE), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    RECT rect, client;
    GetWindowRect(window, &rect);
    GetClientRect(window, &client);
    // Screen coordinates: 5 + 300 = 305 and 5 + 200 = 205. The client rectangle starts at zero and
    // is as large, as the popup has no frame.
    EXPECT_TRUE(sameRect(rect, RECT{5, 5, 305, 205}));
    EXPECT_TRUE(sameRect(client, RECT{0, 0, 300, 200}));
}

TEST(DisplayWindows, AMaximizedPopupCoversTheMonitorItIsOn)
{
    TwoMonitors monitors;
    MessageRecorder recorder;
    // The small rectangle only picks the monitor; the window takes that monitor's size at
    // creation, before it is shown.
    HWND window = recorder.create(WS_POPUP | WS_MAXIMIZE, RECT{1500, 100, 1510, 110});
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_TRUE(sameRect(rect, kRight));
    ShowWindow(window, SW_SHOW);
    recorder.pumpPending();
    ASSERT_GE(recorder.records().size(), 2u);
    EXPECT_EQ(recorder.records()[1].message, static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(recorder.records()[1].wParam, SIZE_MAXIMIZED);
    // The right monitor spans 1280 to 3200, so it is 1920 wide.
    EXPECT_EQ(recorder.records()[1].lParam, static_cast<LPARAM>(MAKELONG(1920, 1080)));

    MessageRecorder offScreen;
    HWND far = offScreen.create(WS_POPUP | WS_MAXIMIZE, RECT{-5000, 10, -4990, 20});
    GetWindowRect(far, &rect);
    EXPECT_TRUE(sameRect(rect, kLeft)) << "the nearest monitor";
}

TEST(DisplayWindows, MonitorsOfWindowsPointsAndTheScreen)
{
    TwoMonitors monitors;
    MessageRecorder recorder;
    // Of its 200 pixels of width, 80 lie left of x = 1280 and 120 right of it.
    HWND window = recorder.create(WS_POPUP, RECT{1200, 10, 1400, 60}); // mostly on the right
    EXPECT_TRUE(sameRect(monitorRect(MonitorFromWindow(window, MONITOR_DEFAULTTONULL)), kRight));
    EXPECT_TRUE(sameRect(monitorRect(MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTONULL)), kLeft));
    // x = 9000 is past both monitors, so the flag alone decides: nothing, the nearest or the
    // primary one.
    EXPECT_EQ(MonitorFromPoint(POINT{9000, 1}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_TRUE(sameRect(monitorRect(MonitorFromPoint(POINT{9000, 1}, MONITOR_DEFAULTTONEAREST)), kRight));
    EXPECT_TRUE(sameRect(monitorRect(MonitorFromPoint(POINT{9000, 1}, MONITOR_DEFAULTTOPRIMARY)), kLeft));
    EXPECT_TRUE(sameRect(monitorRect(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY)), kLeft));

    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{1300, 5}, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_EQ(std::wstring(info.szDevice), L"NULL2");
    EXPECT_TRUE(sameRect(info.rcWork, kRight));
    // A size that fits neither form of the structure must be refused.
    info.cbSize = 3;
    EXPECT_FALSE(GetMonitorInfoW(MonitorFromPoint(POINT{1300, 5}, MONITOR_DEFAULTTONULL), &info));
    // The screen metrics describe the primary monitor, not the 3200 pixels of both together.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);

    HMONITOR right = MonitorFromPoint(POINT{1300, 5}, MONITOR_DEFAULTTONULL);
    setNullDisplayMonitors({kLeft});
    // With a valid size again, only the stale handle can make the call fail.
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetMonitorInfoW(right, &info)) << "a monitor that went away";
}

TEST(DisplayWindows, OwnersFocusAndTheForegroundWindow)
{
    MessageRecorder ownerRecorder;
    HWND owner = ownerRecorder.create(WS_POPUP, RECT{0, 0, 800, 600});
    MessageRecorder ownedRecorder;
    HWND owned = ownedRecorder.create(WS_POPUP | WS_MAXIMIZE, RECT{0, 0, 10, 10}, owner);
    EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(owned, GWLP_HWNDPARENT)), owner);
    SetFocus(owner);
    // SetFocus answers the window that had the focus before, which is why the owner gets it first.
    EXPECT_EQ(SetFocus(owned), owner);
    EXPECT_EQ(GetFocus(), owned);
    EXPECT_EQ(GetForegroundWindow(), owned);
    SetForegroundWindow(owner);
    EXPECT_EQ(GetForegroundWindow(), owner);
    EXPECT_EQ(GetFocus(), owned) << "the focus stays where it was given";
    // The owner is in the foreground and the owned window has the focus, so this one call must
    // clear both.
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned)) << "owned windows go with their owner";
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST(DisplayWindows, PixelsBlittedAreWhatTheWindowShows)
{
    MessageRecorder recorder;
    HWND window = recorder.create(WS_POPUP, RECT{0, 0, 4, 3});
    // Four pixels for a 2x2 block, with a zero top byte. The 8 passed with them is the bytes per
    // row: two pixels of four bytes.
    std::vector<uint32_t> pixels(4, 0x00112233u);
    PAINTSTRUCT paint;
    EXPECT_FALSE(blitPixels(BeginPaint(window, &paint), 0, 0, 2, 2, pixels.data(), 8)) << "not shown yet";
    ShowWindow(window, SW_SHOW);
    HDC dc = BeginPaint(window, &paint);
    EXPECT_EQ(WindowFromDC(dc), window);
    // A 2x2 block hanging over the right edge: only its inside half is kept.
    ASSERT_TRUE(blitPixels(dc, 3, 1, 2, 2, pixels.data(), 8));
    EndPaint(window, &paint);
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(captureWindowPixels(window, shown, &width, &height));
    ASSERT_EQ(width, 4);
    ASSERT_EQ(height, 3);
    // Pixels never drawn read as opaque black, and drawn ones get 0xFF in the top byte too.
    std::vector<uint32_t> expected(12, 0xFF000000u);
    // The index is row * width + column. The block starts at column 3, row 1, so column 4 is cut
    // off and rows 1 and 2 keep one pixel each.
    expected[1 * 4 + 3] = 0xFF112233u;
    expected[2 * 4 + 3] = 0xFF112233u;
    EXPECT_EQ(shown, expected);
}

TEST(DisplayWindows, WhatTheDisplayReportsReachesTheWindow)
{
    MessageRecorder recorder;
    // Passed on, the close command would end in the window's destruction, and the IsWindow check
    // below would fail.
    recorder.setPassCommandsOn(false);
    HWND window = recorder.create(WS_POPUP, RECT{0, 0, 100, 100});
    ShowWindow(window, SW_SHOW);
    recorder.pumpPending();
    recorder.clear();
    displayMoved(window, RECT{0, 0, 100, 100}); // unchanged: nothing
    // The corner stays where it was, so a WM_SIZE is due but no WM_MOVE.
    displayMoved(window, RECT{0, 0, 640, 480});
    displayCloseRequested(window);
    displayExposed(window);
    recorder.pumpPending();
    EXPECT_EQ(recorder.messages(), (std::vector<UINT>{WM_SIZE, WM_SYSCOMMAND, WM_PAINT, WM_ERASEBKGND}));
    EXPECT_EQ(recorder.records()[1].wParam, SC_CLOSE);
    EXPECT_TRUE(IsWindow(window)) << "the window decides what closing means";
    displayActivated(window);
    EXPECT_EQ(GetForegroundWindow(), window);
}
