// test-labels: platform-ddraw
// The software back end presented through DirectDraw, over the stand-in that
// shows its surfaces through pictures shared with a real X server (Xvfb,
// started here). The display is picked once per process, so each probe of
// another server runs in a child process.
#include "platform/shim/ddraw/DirectDrawTesting.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/WindowPixels.h"
#include "platform/win/RenderMode.h"
#include "platform/win/ScreenWin.h"
#include "platform/win/WindowPixo.h"
#include "platform/win/WindowPixoDX.h"
#include "render/ProbeLayer.h"
#include "support/GoldenImage.h"
#include "support/GoldenLayerTree.h"
#include "support/PlatformTesting.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::ProbeLayer;

namespace {

typedef std::vector<std::string> Log;

constexpr int kWidth = test::GoldenLayerTree::width;
constexpr int kHeight = test::GoldenLayerTree::height;

// What the window shows, as a frame for the golden comparison.
boost::shared_ptr<FrameBuffer> shownFrame(HWND window)
{
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!captureWindowPixels(window, pixels, &width, &height))
        return nullptr;
    boost::shared_ptr<FrameBuffer> frame = FrameBuffer::open(width, height);
    std::copy(pixels.begin(), pixels.end(), frame->pixels());
    return frame;
}

// Whether every pixel the window shows is this colour (0xRRGGBB).
::testing::AssertionResult showsOnly(HWND window, uint32_t rgb)
{
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!captureWindowPixels(window, pixels, &width, &height))
        return ::testing::AssertionFailure() << "no capture";
    for (uint32_t pixel : pixels)
        if ((pixel & 0xFFFFFFu) != rgb)
            return ::testing::AssertionFailure() << std::hex << "shows " << (pixel & 0xFFFFFFu) << ", not " << rgb;
    return ::testing::AssertionSuccess();
}

// The calls the stand-in received since the last look.
Log takeCalls()
{
    Log calls = DirectDrawTesting::log();
    DirectDrawTesting::log().clear();
    return calls;
}

class OnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new test::XvfbServer(kWidth, kHeight);
        if (server_->running())
            server_->makeTheProcessDisplay();
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server_->running()) << server_->error();
        ASSERT_FALSE(DisplayLayer::instance().isNull());
        DirectDrawTesting::startRecording();
    }
    void TearDown() override
    {
        DirectDrawTesting::stopRecording();
        EXPECT_EQ(DirectDrawTesting::liveObjects(), 0);
        EXPECT_EQ(DirectDrawTesting::liveSurfaces(), 0);
    }

    static test::XvfbServer* server_;
};

test::XvfbServer* OnX11::server_ = nullptr;

// A root over the whole window that clears it to one colour each frame.
struct ColourRoot {
    ColourRoot() : root("root", &log, 0, 0, kWidth, kHeight)
    {
        test::coverWindowInPixels(root, kWidth, kHeight);
        root.onDraw = [this](Window* w) {
            w->clear(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1.0f);
        };
    }
    void frame(Window& window, uint32_t colour)
    {
        rgb = colour;
        window.requestRedraw();
        window.renderFrame();
    }

    Log log;
    ProbeLayer root;
    uint32_t rgb = 0;
};

const Log presented = {"Lock back 0x0 ok", "Unlock back ok", "Flip 0x0 ok"};

// Shows the window and draws the golden layer tree as in a paint, where the
// plain window has a device context to blit to; what the window then shows.
boost::shared_ptr<FrameBuffer> showGoldenTree(WindowPixo& window)
{
    window.show();
    window.paintDC = GetDC(window.hwnd);
    test::GoldenLayerTree tree;
    tree.drawOn(window);
    ReleaseDC(window.hwnd, window.paintDC);
    window.paintDC = nullptr;
    return shownFrame(window.hwnd);
}

} // namespace

TEST_F(OnX11, TheFlipChainLivesFromShowToHide)
{
    ManualThreadQueue queue;
    WindowPixoDX* window = new WindowPixoDX(ScreenWin::forPrimaryMonitor());
    ASSERT_TRUE(window->directDraw());
    EXPECT_EQ(takeCalls(), Log({"Initialize ok"}));
    EXPECT_FALSE(window->primarySurface()) << "no surfaces before show";

    window->show();
    const HWND shown = window->hwnd;
    EXPECT_EQ(takeCalls(), Log({"SetCooperativeLevel 0x1011 window ok", "CreateSurface 0x21 0x218 1 ok",
                                "GetAttachedSurface primary 0x4 ok"}));
    ASSERT_TRUE(window->primarySurface());
    ASSERT_TRUE(window->backBuffer());

    ColourRoot colours;
    window->setRootLayer(&colours.root);
    // Two frames: the second is drawn into the picture the first flip took
    // off the screen.
    colours.frame(*window, 0xFF0000);
    EXPECT_EQ(takeCalls(), presented);
    EXPECT_TRUE(showsOnly(shown, 0xFF0000));
    colours.frame(*window, 0x00FF00);
    EXPECT_EQ(takeCalls(), presented);
    EXPECT_TRUE(showsOnly(shown, 0x00FF00));

    // The server lets go of the pictures: restored within the frame.
    DirectDrawTesting::loseSurfaces();
    colours.frame(*window, 0x0000FF);
    EXPECT_EQ(takeCalls(), Log({"Lock back 0x0 lost", "IsLost primary lost", "Restore primary ok",
                                "IsLost back lost", "Restore back ok", "Lock back 0x0 ok", "Unlock back ok",
                                "Flip 0x0 ok"}));
    EXPECT_TRUE(showsOnly(shown, 0x0000FF));

    // Restoring fails: nothing is shown, and the flip is still tried.
    DirectDrawTesting::loseSurfaces();
    DirectDrawTesting::setRefuseRestore(true);
    colours.frame(*window, 0xFFFFFF);
    EXPECT_EQ(takeCalls(), Log({"Lock back 0x0 lost", "IsLost primary lost", "Restore primary out of memory",
                                "IsLost back lost", "Restore back out of memory", "Lock back 0x0 lost",
                                "Flip 0x0 lost"}));
    EXPECT_TRUE(showsOnly(shown, 0x0000FF)) << "the last frame shown stays";
    // The next frame tries again.
    DirectDrawTesting::setRefuseRestore(false);
    colours.frame(*window, 0xFFFFFF);
    EXPECT_EQ(takeCalls(), Log({"Lock back 0x0 lost", "IsLost primary lost", "Restore primary ok",
                                "IsLost back lost", "Restore back ok", "Lock back 0x0 ok", "Unlock back ok",
                                "Flip 0x0 ok"}));
    EXPECT_TRUE(showsOnly(shown, 0xFFFFFF));
    window->setRootLayer(nullptr);

    // Hiding releases the chain and returns to the normal level while the
    // window still exists; then the window goes.
    window->hide();
    EXPECT_EQ(takeCalls(), Log({"Release primary", "Release back", "SetCooperativeLevel 0x8 window ok"}));
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_FALSE(window->primarySurface());
    EXPECT_FALSE(window->backBuffer());
    EXPECT_EQ(DirectDrawTesting::liveSurfaces(), 0);

    window->close();
    queue.runUntilIdle();
    EXPECT_EQ(takeCalls(), Log({"Release DirectDraw"}));
}

TEST_F(OnX11, TheDestructorReleasesTheChainOfAShownWindowBackBufferFirst)
{
    ManualThreadQueue queue;
    WindowPixoDX* window = new WindowPixoDX(ScreenWin::forPrimaryMonitor());
    window->show();
    takeCalls();
    // The back buffer is the one reference that outlives the primary surface
    // while the window holds both.
    window->close();
    queue.runUntilIdle();
    EXPECT_EQ(takeCalls(), Log({"Release primary", "Release back", "Release DirectDraw"}));
}

TEST_F(OnX11, AFramePresentedThroughDirectDrawIsTheOneThePlainWindowShows)
{
    ManualThreadQueue queue;
    boost::shared_ptr<FrameBuffer> frames[2];
    for (int i = 0; i < 2; ++i) {
        WindowPixo* window = i == 0 ? new WindowPixoDX(ScreenWin::forPrimaryMonitor())
                                    : new WindowPixo(ScreenWin::forPrimaryMonitor());
        frames[i] = showGoldenTree(*window);
        window->hide();
        window->close();
        queue.runUntilIdle();
        ASSERT_TRUE(frames[i]);
    }
    EXPECT_TRUE(test::matchesGolden(*frames[0], test::GoldenLayerTree::golden)) << "through DirectDraw";
    EXPECT_TRUE(test::matchesGolden(*frames[1], test::GoldenLayerTree::golden)) << "through the plain blit";
    const Log calls = DirectDrawTesting::log();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Flip 0x0 ok"), calls.end()) << "the frame was flipped";
}

// The probe's answer, the objects left, the software mode chosen and the
// calls, one a line.
TESVARA_CHILD_MAIN(ProbeDirectDraw)
{
    DirectDrawTesting::startRecording();
    const bool answer = probeDirectDraw();
    std::printf("%s %d %d\n", answer ? "true" : "false", DirectDrawTesting::liveObjects(),
                DirectDrawTesting::liveSurfaces());
    for (const std::string& line : DirectDrawTesting::log())
        std::printf("%s\n", line.c_str());
    chooseRenderMode(false);
    std::printf("mode %d\n", renderMode());
    return 0;
}

// Without DirectDraw (the null display has none) the window draws and shows
// its frames as the plain one does.
TESVARA_CHILD_MAIN(PresentWithoutDirectDraw)
{
    setNullDisplayMonitors({{0, 0, kWidth, kHeight}});
    ManualThreadQueue queue;
    for (int i = 0; i < 2; ++i) {
        WindowPixoDX* withoutDirectDraw = i == 0 ? new WindowPixoDX(ScreenWin::forPrimaryMonitor()) : nullptr;
        WindowPixo* window = withoutDirectDraw ? withoutDirectDraw : new WindowPixo(ScreenWin::forPrimaryMonitor());
        window->show();
        window->paintDC = GetDC(window->hwnd);
        ColourRoot colours;
        window->setRootLayer(&colours.root);
        colours.frame(*window, 0xFF8000);
        window->setRootLayer(nullptr);
        ReleaseDC(window->hwnd, window->paintDC);
        window->paintDC = nullptr;
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        const bool captured = captureWindowPixels(window->hwnd, pixels, &width, &height) && !pixels.empty();
        std::printf("%s%s: drawn %06x, shown %06x\n", i == 0 ? "DirectDraw window" : "plain window",
                    withoutDirectDraw && !withoutDirectDraw->directDraw() ? " without DirectDraw" : "",
                    window->frameBuffer ? window->frameBuffer->pixels()[0] & 0xFFFFFFu : 0u,
                    captured ? pixels[0] & 0xFFFFFFu : 0u);
        window->hide();
        window->close();
        queue.runUntilIdle();
    }
    return 0;
}

TEST(WindowPixoDXWithoutDirectDraw, DrawsAndShowsAsThePlainWindow)
{
    std::string output;
    EXPECT_EQ(test::runChild("PresentWithoutDirectDraw", {{"TESVARA_NULL_DISPLAY", "1"}}, &output), 0);
    EXPECT_EQ(output, "DirectDraw window without DirectDraw: drawn ff8000, shown ff8000\n"
                      "plain window: drawn ff8000, shown ff8000\n");
}

// A DirectDraw window shown where its chain cannot be made: whether it shows
// the golden frame, then the calls, one a line.
TESVARA_CHILD_MAIN(PresentWithoutChain)
{
    ManualThreadQueue queue;
    DirectDrawTesting::startRecording();
    WindowPixoDX* window = new WindowPixoDX(ScreenWin::forPrimaryMonitor());
    const boost::shared_ptr<FrameBuffer> frame = showGoldenTree(*window);
    const ::testing::AssertionResult golden = frame ? test::matchesGolden(*frame, test::GoldenLayerTree::golden)
                                                    : ::testing::AssertionFailure() << "no capture";
    std::printf("%s\n", golden ? "shows the golden frame" : golden.message());
    window->hide();
    window->close();
    queue.runUntilIdle();
    for (const std::string& line : DirectDrawTesting::log())
        std::printf("%s\n", line.c_str());
    return 0;
}

// An X server in an IPC namespace of its own, as one on another machine or
// in another container is: it lists shared pictures and refuses every
// segment of ours. The probe says so, and a DirectDraw window made all the
// same presents its frames as the plain window does.
TEST(ServerThatRefusesEverySegment, TheProbeAnswersNoAndAWindowWithoutAChainStillPresents)
{
    if (test::runProgram("unshare", {"--ipc", "true"}) != 0)
        GTEST_SKIP() << "this machine gives no process an IPC namespace of its own (unshare --ipc failed)";
    test::XvfbServer server(kWidth, kHeight, 24, {}, {"unshare", "--ipc"});
    ASSERT_TRUE(server.running()) << server.error();
    const std::map<std::string, std::string> environment{{"DISPLAY", server.display()},
                                                         {"TESVARA_NULL_DISPLAY", "0"}};
    std::string output;
    EXPECT_EQ(test::runChild("ProbeDirectDraw", environment, &output), 0);
    EXPECT_EQ(output, "false 0 0\nInitialize ok\nGetCaps 0x0 ok\nRelease DirectDraw\nmode 4\n");
    output.clear();
    EXPECT_EQ(test::runChild("PresentWithoutChain", environment, &output), 0);
    EXPECT_EQ(output, "shows the golden frame\n"
                      "Initialize ok\n"
                      "SetCooperativeLevel 0x1011 window ok\n"
                      "CreateSurface 0x21 0x218 1 no display\n"
                      "SetCooperativeLevel 0x8 window ok\n"
                      "Release DirectDraw\n");
}

namespace {

struct ProbeCase {
    const char* name;
    int depth;
    std::vector<std::string> serverArguments;
    std::string expected;
};

} // namespace

TEST(ProbeDirectDraw, AnswersForTheDisplayAndReleasesTheObjectInEveryCase)
{
    const ProbeCase cases[] = {
        {"24 bits with shared pictures", 24, {},
         "true 0 0\nInitialize ok\nGetCaps 0x40 ok\nGetDisplayMode 32 rgb ok\nRelease DirectDraw\nmode 3\n"},
        {"shared pictures refused", 24, {"-extension", "MIT-SHM"},
         "false 0 0\nInitialize ok\nGetCaps 0x0 ok\nRelease DirectDraw\nmode 4\n"},
        {"16 bits", 16, {},
         "false 0 0\nInitialize ok\nGetCaps 0x40 ok\nGetDisplayMode 16 rgb ok\nRelease DirectDraw\nmode 4\n"},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::XvfbServer server(kWidth, kHeight, c.depth, c.serverArguments);
        ASSERT_TRUE(server.running()) << server.error();
        std::string output;
        EXPECT_EQ(test::runChild("ProbeDirectDraw", {{"DISPLAY", server.display()}, {"TESVARA_NULL_DISPLAY", "0"}},
                                 &output),
                  0);
        EXPECT_EQ(output, c.expected);
    }
    // No X display at all.
    std::string output;
    EXPECT_EQ(test::runChild("ProbeDirectDraw", {{"TESVARA_NULL_DISPLAY", "1"}}, &output), 0);
    EXPECT_EQ(output, "false 0 0\nInitialize no display\nRelease DirectDraw\nmode 4\n");
}
