// test-labels: platform-window browser-road
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/MainWindow.h"
#include "platform/shim/msg/VirtualKeys.h"
#include "platform/win/WindowPixo.h"
#include "platform/win/WindowWinD3D.h"
#include "platform/win/WindowWinGL.h"
#include "render/ProbeLayer.h"
#include "stats/Stats.h"
#include "support/MessageRecorder.h"
#include "support/PlatformTesting.h"
#include "ui/viewer/UIController.h"

#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::ProbeLayer;

namespace {

// Sends window messages to the Windows viewer through the shim and checks its owner, its size, the
// events its layer gets and how it closes. Most tests use a ShownViewer, whose root layer writes
// each event to a log as text for the test to compare. Jobs the window posts wait in a
// ManualThreadQueue until a test runs it, so state can be checked before and after. The monitors
// and the testing owner are set outside the fixture, so tests that set them put them back at the
// end.
class FixedScreen : public Screen {
public:
    Rect frame() override { return Rect(0, 0, 200, 100); }
};

typedef std::vector<std::string> Log;

// A shown viewer window owned by a recorder window, its root covering it in
// pixels and taking mouse, wheel and keys.
struct ShownViewer {
    ShownViewer() : root("root", &log, 0, 0, 200, 100)
    {
        // The window is maximised over its monitor.
        setNullDisplayMonitors({{0, 0, 200, 100}});
        owner = recorder.create(WS_POPUP, RECT{0, 0, 50, 50});
        // Has to come before show(), which makes the native window that takes this owner.
        BaseWin::setOwnerForTesting(owner);
        window = new WindowPixo(boost::shared_ptr<Screen>(new FixedScreen));
        root.takesMouse = root.takesWheel = root.takesKeys = true;
        window->show();
        test::coverWindowInPixels(root, 200, 100);
        window->setRootLayer(&root);
        window->renderFrame();
        // Showing and the first frame may log events of their own; a test's first take() should
        // hold only what the test sent.
        log.clear();
    }
    ~ShownViewer()
    {
        // root is a member and dies with this object, so the window lets go of it before the
        // queued jobs below run.
        window->setRootLayer(nullptr);
        window->close();
        queue.runUntilIdle();
        BaseWin::setOwnerForTesting(nullptr);
        setNullDisplayMonitors({});
    }
    // hwnd is null once the viewer is hidden, so this works only while it is shown; the close test
    // calls handleMessage directly for that reason.
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam = 0)
    {
        return shim::SendMessageW(window->hwnd, message, wParam, lParam);
    }
    Log take()
    {
        Log taken;
        taken.swap(log);
        return taken;
    }

    ManualThreadQueue queue;
    test::MessageRecorder recorder;
    HWND owner = nullptr;
    // Declared ahead of root, which is given its address: members are built in this order and
    // destroyed in reverse, so root never outlives its log.
    Log log;
    ProbeLayer root;
    WindowPixo* window = nullptr;
};

// Packs a position as mouse messages carry it, y in the high word and x in the low: (20, 30) gives
// 30 * 65536 + 20 = 1966100. A negative x would spill its sign into y.
LPARAM point(int x, int y)
{
    return static_cast<LPARAM>((y << 16) | x);
}

} // namespace

TEST(WindowWin, ShowCoversTheMonitorAndDisablesTheOwner)
{
    ShownViewer viewer;
    ASSERT_TRUE(viewer.window->hwnd);
    EXPECT_TRUE(viewer.window->isVisible());
    EXPECT_FALSE(IsWindowEnabled(viewer.owner));
    EXPECT_EQ(GetWindowLongPtrW(viewer.window->hwnd, GWLP_HWNDPARENT),
              reinterpret_cast<LONG_PTR>(viewer.owner));
    ASSERT_TRUE(viewer.window->frameBuffer);
    EXPECT_EQ(viewer.window->frameBuffer->width(), 200);
    EXPECT_EQ(viewer.window->frameBuffer->height(), 100);
    EXPECT_EQ(viewer.window->renderTimerId, WindowWin::renderTimer);
}

// The browser's window may close (its tab closed) between the plug-in naming
// it and the viewer's window being made: the viewer is made all the same,
// without an owner.
TEST(WindowWin, AViewerWhoseOwnerWentIsMadeWithoutOne)
{
    ManualThreadQueue queue;
    setNullDisplayMonitors({{0, 0, 200, 100}});
    test::MessageRecorder recorder;
    HWND gone = recorder.create(WS_POPUP, RECT{0, 0, 50, 50});
    DestroyWindow(gone);
    // The handle is stale but not null, so a check for null alone would not notice that the window
    // went.
    BaseWin::setOwnerForTesting(gone);
    WindowPixo* window = new WindowPixo(boost::shared_ptr<Screen>(new FixedScreen));
    window->show();
    ASSERT_TRUE(window->hwnd);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(GetWindowLongPtrW(window->hwnd, GWLP_HWNDPARENT), 0);
    window->close();
    queue.runUntilIdle();
    BaseWin::setOwnerForTesting(nullptr);
    setNullDisplayMonitors({});
}

// The host finds the viewer by the window the program names, so no back end
// can be left out of its search.
TEST(WindowWin, EveryBackEndNamesItsWindowAsTheProgramsMainOne)
{
    ManualThreadQueue queue;
    setNullDisplayMonitors({{0, 0, 200, 100}});
    const boost::shared_ptr<Screen> screen(new FixedScreen);
    WindowWin* const windows[] = {new WindowPixo(screen), new WindowWinGL(screen), new WindowWinD3D(screen)};
    for (WindowWin* window : windows) {
        const std::wstring name = window->className();
        window->show();
        ASSERT_TRUE(window->hwnd) << name;
        // The viewers are shown one at a time, each closed before the next, so the main window can
        // only be this one.
        EXPECT_EQ(mainWindow(), window->hwnd) << name;
        window->hide();
        EXPECT_EQ(mainWindow(), nullptr) << name << ": its window is gone once hidden";
        window->close();
        queue.runUntilIdle();
    }
    setNullDisplayMonitors({});
}

TEST(WindowWin, MouseMessages)
{
    ShownViewer viewer;
    viewer.send(WM_MOUSEMOVE, 0, point(20, 30));
    viewer.window->renderFrame();
    viewer.take();
    ASSERT_EQ(viewer.window->hoverLayer(), &viewer.root);
    viewer.send(WM_LBUTTONDOWN, MK_LBUTTON, point(20, 30));
    viewer.send(WM_LBUTTONUP, 0, point(20, 30));
    // Windows sends this in place of the second button-down, and it arrives as a press with click
    // count 2.
    viewer.send(WM_LBUTTONDBLCLK, MK_LBUTTON, point(20, 30));
    viewer.send(WM_LBUTTONUP, 0, point(20, 30));
    viewer.send(WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT | MK_CONTROL, point(20, 30));
    viewer.send(WM_RBUTTONUP, 0, point(20, 30));
    EXPECT_EQ(viewer.take(), (Log{"root.down b0 n1 m0", "root.up b0 n1 (0,0)", "root.down b0 n2 m0",
                                  "root.up b0 n2 (0,0)", "root.down b1 n1 m6", "root.up b1 n1 (0,0)"}));

    const struct {
        UINT message;
        int delta;
        const char* expected;
    } wheels[] = {
        {WM_MOUSEWHEEL, 120, "root.wheel (0,5) m0"},
        {WM_MOUSEWHEEL, -240, "root.wheel (0,-10) m0"},
        {WM_MOUSEHWHEEL, 120, "root.wheel (5,0) m0"},
    };
    for (const auto& wheel : wheels) {
        // Going through uint16_t keeps a negative delta in its 16 bits: -240 becomes 0xFF10 and
        // wParam 0xFF100000, with no modifier bits in the low word. A delta of 120 scrolls by 5,
        // so -240 gives -10.
        viewer.send(wheel.message, static_cast<WPARAM>(static_cast<uint16_t>(wheel.delta)) << 16, point(20, 30));
        viewer.window->renderFrame();
        EXPECT_EQ(viewer.take(), (Log{wheel.expected}));
    }
}

TEST(WindowWin, KeyMessagesAndCharacters)
{
    ShownViewer viewer;
    // 'A' and VK_SHIFT keep their virtual key codes, while the others but VK_BACK get codes from
    // 0xF702 up. The log is decimal, so VK_LEFT reads 63234.
    const struct {
        WPARAM key;
        uint32_t code;
    } keys[] = {
        {VK_LEFT, 0xF702}, {VK_BACK, 8},        {VK_DELETE, 0xF728}, {VK_INSERT, 0xF727},
        {VK_HOME, 0xF729}, {VK_F1 + 11, 0xF70F}, {'A', 'A'},         {VK_SHIFT, VK_SHIFT},
    };
    for (const auto& key : keys) {
        viewer.send(WM_KEYDOWN, key.key);
        viewer.send(WM_KEYUP, key.key);
        EXPECT_EQ(viewer.take(), (Log{"root.keyDown " + std::to_string(key.code) + " m0",
                                      "root.keyUp " + std::to_string(key.code) + " m0"}));
    }
    // The control codes 0x08 and 0x7F are dropped as characters; the keys themselves arrive as
    // key-downs above. 0x4E2D is 20013.
    viewer.send(WM_CHAR, 'x');
    viewer.send(WM_CHAR, 0x08);
    viewer.send(WM_CHAR, 0x7F);
    viewer.send(WM_CHAR, 0x4E2D);
    EXPECT_EQ(viewer.take(), (Log{"root.char 120", "root.char 20013"}));
}

TEST(WindowWin, KeyTranslationWithModifiers)
{
    const int shift = modifierShift, control = modifierControl, alt = modifierAlt;
    // Shift+Insert and Control+V share a code, as do Control+Insert and Control+C, and
    // Shift+Delete and Control+X. These need exactly that modifier: with Control and Shift, 'C'
    // stays 'C' and Insert falls back to its plain 0xF727. Control+Left keeps 0xF751 even with
    // Shift.
    const struct {
        uint32_t key;
        int mods;
        uint32_t code;
    } cases[] = {
        {VK_LEFT, control, 0xF751},          {VK_LEFT, control | shift, 0xF751},
        {VK_RIGHT, control, 0xF752},         {VK_RIGHT, 0, 0xF703},
        {VK_INSERT, shift, 0xF755},          {VK_INSERT, control, 0xF754},
        {VK_INSERT, shift | control, 0xF727}, {VK_DELETE, shift, 0xF753},
        {VK_DELETE, shift | alt, 0xF728},    {'A', control, 0xF750},
        {'C', control, 0xF754},              {'C', control | shift, 'C'},
        {'V', control, 0xF755},              {'X', control, 0xF753},
        {'X', alt, 'X'},                     {VK_SNAPSHOT, 0, 0xF72E},
        {VK_PRIOR, 0, 0xF72C},               {VK_NEXT, 0, 0xF72D},
        {VK_F1, 0, 0xF704},                  {VK_F1 + 12, 0, VK_F1 + 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(translateKeyCode(c.key, c.mods), c.code) << std::hex << c.key << " mods " << c.mods;
}

TEST(WindowWin, TheCloseCommandHidesAndPostsOneCloseJob)
{
    ShownViewer viewer;
    // Both counters outlive a single test, so the checks compare with their values before the
    // command.
    const uint32_t exits = Stats::instance()->exitsByMethod(2);
    const int closes = UIController::instance()->closeCount();
    EXPECT_EQ(viewer.send(WM_SYSCOMMAND, SC_SCREENSAVE), 0) << "refused while visible";
    EXPECT_EQ(viewer.send(WM_SYSCOMMAND, SC_CLOSE), 0);
    EXPECT_FALSE(viewer.window->isVisible());
    EXPECT_FALSE(viewer.window->hwnd) << "a hidden viewer has no window";
    EXPECT_TRUE(IsWindowEnabled(viewer.owner));
    EXPECT_FALSE(viewer.window->frameBuffer);
    EXPECT_EQ(UIController::instance()->closeCount(), closes) << "from a job";
    viewer.queue.runUntilIdle();
    EXPECT_EQ(UIController::instance()->closeCount(), closes + 1);
    EXPECT_EQ(Stats::instance()->exitsByMethod(2), exits + 1);

    // Hidden: the command answers 0 and does nothing; the screen saver passes.
    EXPECT_EQ(viewer.window->handleMessage(nullptr, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    viewer.queue.runUntilIdle();
    EXPECT_EQ(UIController::instance()->closeCount(), closes + 1);

    // Shown again: a new window.
    viewer.window->show();
    EXPECT_TRUE(viewer.window->hwnd);
    EXPECT_FALSE(IsWindowEnabled(viewer.owner));
}
