// test-labels: platform-popups
// The desktop notification, the return button and the launch button on the
// null display, under the test clock: every picture a layered window is
// given is kept, so fades are read frame by frame.
#include "platform/ie/ManualThreadQueue.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/InputEvent.h"
#include "platform/shim/msg/LayeredWindow.h"
#include "platform/shim/msg/Messages.h"
#include "platform/shim/msg/WindowPixels.h"
#include "platform/shim/raster/FrameBuffer.h"
#include "platform/win/DesktopNotifyWin.h"
#include "platform/win/LaunchButtonWin.h"
#include "platform/win/ReturnToTesvaraWin.h"
#include "ui/viewer/UIController.h"

#include "support/GoldenImage.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/TestPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tesvara;
using namespace tesvara::shim;
using test::TestClock;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// A monitor whose panels take 40 pixels at the top and 60 at the bottom.
const RECT kMonitor{0, 0, 1280, 1024};
const RECT kWork{0, 40, 1280, 964};

// Window messages, then the program's jobs, all on the test's thread.
void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    static_cast<ManualThreadQueue*>(ManualThreadQueue::installed())->runUntilIdle();
}

BYTE easedAlpha(double fraction)
{
    const double value = 0.5 - 0.5 * std::cos(M_PI * fraction);
    return static_cast<BYTE>(static_cast<int>(value * 255.0 + 0.5));
}

// Fading out: one less the eased fraction.
BYTE fadedOutAlpha(double fraction)
{
    const double value = 0.5 + 0.5 * std::cos(M_PI * fraction);
    return static_cast<BYTE>(static_cast<int>(value * 255.0 + 0.5));
}

BYTE lastAlpha(HWND window)
{
    const std::vector<LayeredFrame> frames = layeredFramesForTesting(window);
    return frames.empty() ? 0 : frames.back().constantAlpha;
}

// The frame as it shows over a grey screen.
boost::shared_ptr<FrameBuffer> shownOverGrey(const LayeredFrame& frame)
{
    boost::shared_ptr<FrameBuffer> shown = FrameBuffer::open(frame.width, frame.height);
    shown->fill(0xFF808080u);
    blendPremultipliedOver(frame.pixels.data(), shown->pixels(), frame.pixels.size());
    return shown;
}

class Popups : public ::testing::Test {
protected:
    Popups() : clock_(1.0e9)
    {
        test::TestPlugin::published();
        setNullDisplayMonitors({kMonitor}, {kWork});
    }

    ~Popups() override
    {
        // The popups live on: each test leaves them hidden and still.
        DesktopNotifyWin::instance()->hide();
        ReturnToTesvaraWin::instance()->hide();
        LaunchButtonWin::getInstance()->hide();
        ReleaseCapture();
        for (int i = 0; i < 3; ++i)
            run(11.0);
        setNullDisplayMonitors({});
    }

    // Ten-millisecond ticks of the clock, with the timers they bring.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock_.step(0.01);
            pump();
        }
    }
    void run(double seconds)
    {
        clock_.step(seconds);
        pump();
        ticks(1);
    }

    // Pointer input at a point of the window (in its client coordinates).
    static void pointer(HWND window, InputEvent::Type type, int x, int y, unsigned state = 0)
    {
        RECT rect{0, 0, 0, 0};
        GetWindowRect(window, &rect);
        InputEvent event;
        event.type = type;
        event.window = window;
        event.x = x;
        event.y = y;
        event.screenX = rect.left + x;
        event.screenY = rect.top + y;
        event.button = type == InputEvent::motion ? 0 : buttonLeft;
        event.state = state;
        routeInput(event);
        pump();
    }
    static void click(HWND window, int x, int y)
    {
        pointer(window, InputEvent::motion, x, y);
        pointer(window, InputEvent::buttonPress, x, y);
        pointer(window, InputEvent::buttonRelease, x, y, inputLeftButton);
    }
    // The pointer leaves for no window, to that screen point.
    static void leave(int screenX = 5, int screenY = 500)
    {
        InputEvent event;
        event.type = InputEvent::motion;
        event.screenX = screenX;
        event.screenY = screenY;
        routeInput(event);
        pump();
    }

    // The viewer the popups open posts its jobs here, never to a thread of its own.
    ManualThreadQueue queue_;
    TestClock clock_;
};

} // namespace

// The notification appears in the work area's top-right corner and fades in
// along the eased curve; a second show while fading in keeps that fade.
TEST_F(Popups, NotificationFadesInAlongTheEasedCurve)
{
    DesktopNotifyWin* notify = DesktopNotifyWin::instance();
    notify->show();
    const HWND window = notify->hwnd;
    ASSERT_TRUE(window);
    clearLayeredFramesForTesting(window);
    RECT rect{0, 0, 0, 0};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 1280 - 228);
    EXPECT_EQ(rect.top, 40 + 30);
    EXPECT_EQ(rect.right - rect.left, 228);
    EXPECT_EQ(rect.bottom - rect.top, 78);

    ticks(25);
    EXPECT_EQ(lastAlpha(window), easedAlpha(0.25));
    ticks(25);
    EXPECT_EQ(lastAlpha(window), 128) << "half way, rounded half away from zero";
    const auto midFade = layeredFramesForTesting(window).back();
    EXPECT_TRUE(test::matchesGolden(*shownOverGrey(midFade), "golden/popups/notify-mid-fade.png"));

    notify->show();
    ticks(25);
    EXPECT_EQ(lastAlpha(window), easedAlpha(0.75)) << "the fade aimed at 1 goes on";
    ticks(25);
    EXPECT_EQ(lastAlpha(window), 255);
    const size_t frames = layeredFramesForTesting(window).size();
    ticks(10);
    EXPECT_EQ(layeredFramesForTesting(window).size(), frames) << "the fade timer stops at the end";
    EXPECT_TRUE(test::matchesGolden(*shownOverGrey(layeredFramesForTesting(window).back()),
                                    "golden/popups/notify-normal.png"));
}

// Each show gives the full ten seconds again before the fade-out.
TEST_F(Popups, ASecondShowRestartsTheAutoHide)
{
    DesktopNotifyWin* notify = DesktopNotifyWin::instance();
    notify->show();
    run(6.0);
    EXPECT_EQ(lastAlpha(notify->hwnd), 255);
    notify->show();
    run(6.0);
    EXPECT_EQ(lastAlpha(notify->hwnd), 255) << "12 s after the first show, 6 s after the second";
    EXPECT_TRUE(notify->isShown());
    run(4.0);
    ticks(50);
    // The auto-hide fired at the start of the 4 s step, 0.51 s ago.
    EXPECT_EQ(lastAlpha(notify->hwnd), fadedOutAlpha(0.51));
    ticks(60);
    EXPECT_FALSE(IsWindowVisible(notify->hwnd)) << "hidden when the fade reaches 0";
}

// Hovered, the notification outlives its time and shows the hover picture;
// leaving it afterwards fades it out.
TEST_F(Popups, NoAutoHideWhileHovered)
{
    DesktopNotifyWin* notify = DesktopNotifyWin::instance();
    notify->show();
    ticks(100);
    pointer(notify->hwnd, InputEvent::motion, 100, 40);
    EXPECT_TRUE(notify->showsHoverImage());
    EXPECT_TRUE(test::matchesGolden(*shownOverGrey(layeredFramesForTesting(notify->hwnd).back()),
                                    "golden/popups/notify-hover.png"));
    run(15.0);
    EXPECT_EQ(lastAlpha(notify->hwnd), 255);
    EXPECT_TRUE(IsWindowVisible(notify->hwnd));

    leave();
    EXPECT_FALSE(notify->showsHoverImage());
    ticks(101);
    EXPECT_EQ(lastAlpha(notify->hwnd), 0);
    EXPECT_FALSE(IsWindowVisible(notify->hwnd));
}

// The top-left 15 x 15 corner only closes (over half a second); a click
// anywhere else opens the viewer.
TEST_F(Popups, TheCornerClosesTheRestOpensTheViewer)
{
    DesktopNotifyWin* notify = DesktopNotifyWin::instance();
    UIController* controller = UIController::instance();
    notify->show();
    ticks(100);
    click(notify->hwnd, 14, 14);
    EXPECT_FALSE(controller->isVisible());
    ticks(25);
    EXPECT_EQ(lastAlpha(notify->hwnd), fadedOutAlpha(0.5));
    ticks(26);
    EXPECT_FALSE(IsWindowVisible(notify->hwnd));

    notify->show();
    ticks(100);
    click(notify->hwnd, 15, 14);
    EXPECT_TRUE(controller->isVisible()) << "just outside the corner";
    EXPECT_FALSE(notify->isShown()) << "the viewer hides the notification";
    controller->close();
}

// The return button sits in the bottom-right corner of the work area and
// fades in by 10 each tick, reaching 255 on the 26th.
TEST_F(Popups, ReturnButtonFadesInBottomRight)
{
    ReturnToTesvaraWin* button = ReturnToTesvaraWin::instance();
    button->show();
    const HWND window = button->hwnd;
    ASSERT_TRUE(window);
    RECT rect{0, 0, 0, 0};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right, 1280);
    EXPECT_EQ(rect.bottom, 964);
    EXPECT_EQ(rect.right - rect.left, 196);
    EXPECT_EQ(rect.bottom - rect.top, 70);
    clearLayeredFramesForTesting(window);
    std::vector<int> alphas;
    for (int i = 0; i < 30; ++i) {
        ticks(1);
        const auto frames = layeredFramesForTesting(window);
        if (!frames.empty() && (alphas.empty() || alphas.back() != frames.back().constantAlpha))
            alphas.push_back(frames.back().constantAlpha);
    }
    std::vector<int> expected;
    for (int a = 10; a <= 250; a += 10)
        expected.push_back(a);
    expected.push_back(255);
    EXPECT_EQ(alphas, expected);
    EXPECT_EQ(layeredFramesForTesting(window).size(), 26u);
    EXPECT_TRUE(test::matchesGolden(*shownOverGrey(layeredFramesForTesting(window).back()),
                                    "golden/popups/return-normal.png"));

    int returned = 0;
    button->setCallback([&] { ++returned; });
    click(window, 20, 40);
    EXPECT_EQ(returned, 1);
    click(window, 175, 20);
    EXPECT_EQ(returned, 1) << "the close box overlaps the button and wins";
    ticks(26);
    EXPECT_FALSE(IsWindowVisible(window));
}

// The screen beneath is copied once per element rectangle; a press that is
// released off the button launches nothing.
TEST_F(Popups, LaunchButtonReusesTheBackgroundAndNeedsAWholeClick)
{
    LaunchButtonWin* button = LaunchButtonWin::getInstance();
    int launched = 0;
    const LaunchButton::Callback before = button->clickCallback();
    button->setClickCallback([&] { ++launched; });
    const int copies = button->backgroundCopiesForTesting();

    button->show(Rect(100.5f, 200.5f, 160.0f, 120.0f), false);
    button->show(Rect(100.9f, 200.2f, 160.0f, 120.0f), false);
    EXPECT_EQ(button->backgroundCopiesForTesting(), copies + 1) << "the same whole-pixel rectangle";
    button->show(Rect(300.0f, 200.0f, 160.0f, 120.0f), true);
    EXPECT_EQ(button->backgroundCopiesForTesting(), copies + 2);
    const HWND window = button->window();
    ASSERT_TRUE(window);
    RECT rect{0, 0, 0, 0};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 300 + 15);
    EXPECT_EQ(rect.bottom, 320);
    EXPECT_TRUE(IsWindowVisible(window));

    pointer(window, InputEvent::motion, 10, 10);
    EXPECT_TRUE(button->isHot());
    pointer(window, InputEvent::buttonPress, 10, 10);
    pointer(window, InputEvent::buttonRelease, 10, -40, inputLeftButton);
    EXPECT_EQ(launched, 0);
    pointer(window, InputEvent::buttonPress, 10, 10);
    pointer(window, InputEvent::buttonRelease, 12, 12, inputLeftButton);
    EXPECT_EQ(launched, 1);

    // Leaving onto the element keeps the button; leaving elsewhere hides it.
    leave(320, 250);
    EXPECT_FALSE(button->isHot());
    EXPECT_TRUE(button->isShown());
    pointer(window, InputEvent::motion, 10, 10);
    leave(900, 900);
    EXPECT_FALSE(button->isShown());
    button->setClickCallback(before);
}
