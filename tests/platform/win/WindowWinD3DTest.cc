// test-labels: platform-d3d
#include "core/utils/Storage.h"
#include "platform/shim/d3d9/Direct3D9Testing.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/win/BitmapTextureWinD3D.h"
#include "platform/win/RenderMode.h"
#include "platform/win/ScreenWin.h"
#include "platform/win/WinServices.h"
#include "platform/win/WindowPixo.h"
#include "platform/win/WindowWinD3D.h"
#include "render/Bitmap.h"
#include "stats/Stats.h"
#include "support/GoldenImage.h"
#include "support/GoldenLayerTree.h"
#include "support/MessageRecorder.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/SoftwareFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::ProbeLayer;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

typedef std::vector<std::string> Log;

// An ASSERT in a helper leaves just the helper, so the calling test goes on after a failure here.
void setWindowedPreference(const wchar_t* value)
{
    ASSERT_TRUE(Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"Windowed", value));
}

// The stand-in installed and probed afresh, one monitor of the given size,
// and the system this platform reports.
struct Direct3DSetUp {
    explicit Direct3DSetUp(int monitorWidth = 64, int monitorHeight = 48,
                           const Direct3D9TestSettings& settings = Direct3D9TestSettings())
    {
        setNullDisplayMonitors({{0, 0, monitorWidth, monitorHeight}});
        // The probe keeps its first answer for the whole process; without this, a test would
        // inherit the result of the one before it.
        resetDirect3DProbeForTesting();
        Direct3D9Testing::install(settings);
    }
    ~Direct3DSetUp()
    {
        resetDirect3DProbeForTesting();
        Direct3D9Testing::remove();
        setNullDisplayMonitors({});
        // The version, the monitors and the Windowed value are process-wide, so they are put back
        // for the next test.
        setSystemVersionForTesting(6, L"");
        Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"Windowed", L"");
    }
};

// A shown Direct3D viewer over a screen; closed at the end.
struct ShownD3D {
    explicit ShownD3D(const boost::shared_ptr<Screen>& screen)
    {
        window = new WindowWinD3D(screen);
        window->show();
    }
    ~ShownD3D()
    {
        // The window is not deleted here. Closing comes first and the queue is then drained, while
        // it still exists, to finish the work that closing leaves behind.
        window->close();
        queue.runUntilIdle();
    }

    ManualThreadQueue queue;
    WindowWinD3D* window = nullptr;
};

boost::shared_ptr<Screen> fixedScreen(int w = 64, int h = 48)
{
    return boost::shared_ptr<Screen>(new test::FixedSizeScreen(w, h));
}

Quad centreQuad()
{
    return Quad::fromRect(Rect(-0.5f, -0.5f, 1.0f, 1.0f), 0.0f);
}

// The lines of the log from `first` on that match the prefix.
Log callsSince(size_t first, const std::string& prefix)
{
    Log found;
    const Log& log = Direct3D9Testing::log();
    // Passing a log size taken earlier skips the calls made by set-up and earlier frames.
    for (size_t i = first; i < log.size(); ++i)
        if (log[i].compare(0, prefix.size(), prefix) == 0)
            found.push_back(log[i]);
    return found;
}

// Gives the log's size when the line is absent, so an absent line compares as later than a found
// one. The start must not lie beyond the end of the log.
size_t indexOf(const std::string& line, size_t from = 0)
{
    const Log& log = Direct3D9Testing::log();
    auto it = std::find(log.begin() + static_cast<long>(from), log.end(), line);
    return static_cast<size_t>(it - log.begin());
}

} // namespace

TEST(WindowWinD3D, QuadsAreBatchedUntilTheBufferFillsTheBitmapChangesOrStateChanges)
{
    Direct3DSetUp setUp;
    ShownD3D viewer(fixedScreen());
    WindowWinD3D& window = *viewer.window;
    ASSERT_TRUE(window.device());
    BitmapRef bitmap = Bitmap::create(16, 16);
    BitmapRef other = Bitmap::create(8, 8);

    window.beginFrame();
    size_t start = Direct3D9Testing::log().size();
    for (int i = 0; i < 100; ++i)
        window.drawBitmap(centreQuad(), bitmap);
    window.endFrame();
    // 85 quads (510 vertices): the 86th would pass 512.
    EXPECT_EQ(callsSince(start, "DrawPrimitive"), (Log{"DrawPrimitive 4 0 170", "DrawPrimitive 4 0 30"}));
    EXPECT_EQ(callsSince(start, "SetTexture").size(), 1u) << "one binding for the run";
    // One lock for each of the two draws; both log the same arguments, so the second batch starts
    // again at the front of the buffer.
    EXPECT_EQ(callsSince(start, "Lock 0"), (Log{"Lock 0 0 0x2000", "Lock 0 0 0x2000"}));

    window.beginFrame();
    start = Direct3D9Testing::log().size();
    // The bitmaps alternate, so three changes flush one quad apiece and endFrame draws the fourth.
    for (int i = 0; i < 4; ++i)
        window.drawBitmap(centreQuad(), i % 2 ? other : bitmap);
    window.endFrame();
    EXPECT_EQ(callsSince(start, "DrawPrimitive"), Log(4, "DrawPrimitive 4 0 2"));

    // A state change draws what was collected before it takes effect.
    window.beginFrame();
    start = Direct3D9Testing::log().size();
    window.drawQuad(centreQuad());
    window.setBlendMode(Window::blendReplace);
    window.drawQuad(centreQuad());
    // The last two arguments are a width and a height: the right edge 1.5 + 10.2 = 11.7 is logged
    // as 11, the bottom 2.9 + 20 = 22.9 as 22.
    window.setScissor(1.5f, 2.9f, 10.2f, 20.0f);
    window.drawQuad(centreQuad());
    window.endFrame();
    const size_t draw = indexOf("DrawPrimitive 4 0 2", start);
    EXPECT_LT(draw, indexOf("SetRenderState 27 0", start));
    // Searching from draw + 1 finds the second quad's draw, which has to come before the scissor
    // changes.
    EXPECT_LT(indexOf("DrawPrimitive 4 0 2", draw + 1), indexOf("SetScissorRect 1 2 11 22", start));
    EXPECT_EQ(callsSince(start, "SetRenderState 174"), (Log{"SetRenderState 174 1"}));
    // One draw is forced by the blend mode, one by the scissor and one by endFrame.
    EXPECT_EQ(callsSince(start, "DrawPrimitive").size(), 3u);
}

TEST(WindowWinD3D, ColoursPackAsArgb)
{
    Direct3DSetUp setUp;
    ShownD3D viewer(fixedScreen());
    WindowWinD3D& window = *viewer.window;

    // The third row shows the premultiplying: 0.5 × 0.5 × 255 = 63.75 is cut to 63, 0x3F, in all
    // four channels. Clearing with the same values leaves red, green and blue at 0xFF and takes
    // just its own alpha, 127.5 cut to 127.
    const struct {
        float windowAlpha;
        float r, g, b, a;
        uint32_t alphaColor; // setAlpha(a)
        uint32_t color;      // setColor(r, g, b, a)
        uint32_t clearColor; // clear(r, g, b, a), without the window alpha
    } cases[] = {
        {1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0xFFFF7F00u, 0xFFFF7F00u},
        {1.0f, 0.1f, 0.2f, 0.3f, 1.0f, 0xFFFFFFFFu, 0xFF19334Cu, 0xFF19334Cu}, // 25.5 -> 25
        {0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 0x3F3F3F3Fu, 0x3F3F3F3Fu, 0x7FFFFFFFu},
        {1.0f, 2.0f, -1.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFFFF007Fu, 0xFFFF007Fu}, // clamped
    };
    for (const auto& c : cases) {
        // Set before the colours, because the window alpha is multiplied in when a colour is set.
        window.alphaForTesting() = c.windowAlpha;
        window.setAlpha(c.a);
        EXPECT_EQ(window.currentColor(), c.alphaColor);
        window.setColor(c.r, c.g, c.b, c.a);
        EXPECT_EQ(window.currentColor(), c.color);
        window.clear(c.r, c.g, c.b, c.a);
        EXPECT_EQ(window.clearColor(), c.clearColor);
    }
    char clearLine[64];
    // The loop ends with the clamped row, so its clear is the last one in the log.
    std::snprintf(clearLine, sizeof clearLine, "Clear 0 0x1 0x%08x 1 0", cases[3].clearColor);
    EXPECT_EQ(Direct3D9Testing::calls("Clear").back(), clearLine);

    // Per-corner colours: current colour × corner × window alpha, rounded.
    window.alphaForTesting() = 0.5f;
    window.setColor(1.0f, 1.0f, 1.0f, 1.0f); // 0x7F7F7F7F
    // Four values, red, green, blue and alpha, for each of the four corners in turn.
    const float colors[16] = {1, 1, 1, 1, /**/ 1, 0, 0, 1, /**/ 0.5f, 0.5f, 0.5f, 0.5f, /**/ 2, 2, 2, 2};
    BitmapRef bitmap = Bitmap::create(4, 4);
    window.beginFrame();
    window.drawBitmapColored(centreQuad(), bitmap, TexQuad(), colors);
    // Read before endFrame, while the quad's two triangles are still waiting in the batch.
    ASSERT_EQ(window.batchVertexCount(), 6);
    const WindowWinD3D::Vertex* v = window.batchVertices();
    // Vertices are corners 0, 3, 2, 1, 0, 2.
    EXPECT_EQ(v[0].color, 0x40404040u) << "127/255 × 0.5 = 0.249 -> 63.5 -> 64";
    // Vertex 3 is corner 1, pure red: alpha and red become 64 and the other channels 0.
    EXPECT_EQ(v[3].color, 0x40400000u);
    // Corner 2 halves the value again: 127 × 0.5 × 0.5 = 31.75, rounded to 32, 0x20. The setters
    // above cut the fraction off instead.
    EXPECT_EQ(v[2].color, 0x20202020u);
    EXPECT_EQ(v[1].color, 0x7F7F7F7Fu) << "clamped to the current colour";
    window.endFrame();
    window.alphaForTesting() = 1.0f;
}

TEST(WindowWinD3D, WindowModeFollowsTheSystemAndThePreference)
{
    // With nothing stored, system 5 with its service pack gets an exclusive device and system 6 a
    // windowed one. A stored "false" gives a windowed device on both, and "maybe" on system 5 acts
    // like nothing stored. The "true" row asks for an exclusive device on system 6, is refused,
    // and falls back to a windowed one.
    const struct {
        unsigned major;
        const wchar_t* servicePack;
        const wchar_t* windowed; // null: nothing stored
        bool failExclusive;
        // This is about the framed window, not the device: rows with a windowed device expect
        // false here, and just the fallback after a refused exclusive device expects true.
        bool expectWindowedFlag;
        Log creations;
    } cases[] = {
        {5, L"Service Pack 2", nullptr, false, false, {"windowed 0 swap 1 size 64x48 format 22 interval 1 -> ok"}},
        {6, L"", nullptr, false, false, {"windowed 1 swap 1 size 0x0 format 0 interval 0 -> ok"}},
        {5, L"Service Pack 2", L"false", false, false, {"windowed 1 swap 1 size 0x0 format 0 interval 0 -> ok"}},
        {6, L"", L"false", false, false, {"windowed 1 swap 1 size 0x0 format 0 interval 0 -> ok"}},
        {5, L"Service Pack 2", L"maybe", false, false,
         {"windowed 0 swap 1 size 64x48 format 22 interval 1 -> ok"}},
        {6, L"", L"true", true, true,
         {"windowed 0 swap 1 size 64x48 format 22 interval 1 -> not available",
          "windowed 1 swap 1 size 0x0 format 0 interval 0 -> ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.major);
        Direct3D9TestSettings settings;
        settings.failExclusiveCreation = c.failExclusive;
        Direct3DSetUp setUp(64, 48, settings);
        // Version and preference must be set before the viewer is built, since showing the window
        // creates the device.
        setSystemVersionForTesting(c.major, c.servicePack);
        if (c.windowed)
            setWindowedPreference(c.windowed);
        ShownD3D viewer(fixedScreen());
        EXPECT_EQ(viewer.window->isWindowed(), c.expectWindowedFlag);
        Log creations;
        // The probe's own device is logged with a null focus, so this prefix leaves it out.
        for (const std::string& line : Direct3D9Testing::calls("CreateDevice adapter 0 type 1 focus window")) {
            size_t at = line.find("windowed");
            // Joins the part from "windowed" up to " device window" with the result after it,
            // dropping the text in between.
            creations.push_back(line.substr(at, line.find(" device window") - at) + line.substr(line.find(" ->")));
        }
        EXPECT_EQ(creations, c.creations);
        EXPECT_TRUE(viewer.window->device());

        RECT rect = {};
        ASSERT_TRUE(GetWindowRect(viewer.window->hwnd, &rect));
        if (c.expectWindowedFlag) {
            // 80 % of the monitor with a frame, at its top-left corner.
            EXPECT_EQ(rect.right - rect.left, 51);
            EXPECT_EQ(rect.bottom - rect.top, 38);
            // Comparing with the mask itself demands that each of its bits is set, not merely one.
            EXPECT_EQ(GetWindowLongPtrW(viewer.window->hwnd, GWL_STYLE) & 0x00CF0000, 0x00CF0000);
        } else {
            EXPECT_EQ(rect.right - rect.left, 64);
            EXPECT_EQ(rect.bottom - rect.top, 48);
        }
    }
}

TEST(WindowWinD3D, TheAdapterOfTheWindowsMonitorIsUsed)
{
    Direct3DSetUp setUp;
    // Replaces the set-up's single monitor with two side by side; the second starts at x = 64, so
    // the point at x = 100 falls on it.
    setNullDisplayMonitors({{0, 0, 64, 48}, {64, 0, 128, 48}});
    const struct {
        POINT point;
        const char* adapter;
    } cases[] = {{{10, 10}, "CreateDevice adapter 0 type 1 focus window"},
                 {{100, 10}, "CreateDevice adapter 1 type 1 focus window"}};
    for (const auto& c : cases) {
        // Drops the earlier case's lines, which would otherwise be counted again below.
        Direct3D9Testing::log().clear();
        boost::shared_ptr<Screen> screen(new ScreenWin(MonitorFromPoint(c.point, MONITOR_DEFAULTTOPRIMARY)));
        ShownD3D viewer(screen);
        Log windowCreations;
        for (const std::string& line : Direct3D9Testing::calls("CreateDevice"))
            if (line.find("focus window") != std::string::npos)
                windowCreations.push_back(line);
        // Together the two counts say that one device was made for the window and that it was on
        // the expected adapter.
        EXPECT_EQ(windowCreations.size(), 1u);
        EXPECT_EQ(Direct3D9Testing::calls(c.adapter).size(), 1u) << c.adapter;
    }
}

TEST(WindowWinD3D, ALostDeviceSkipsFramesAndIsResetWhenItCanBe)
{
    Direct3DSetUp setUp;
    ShownD3D viewer(fixedScreen());
    WindowWinD3D& window = *viewer.window;
    BitmapRef bitmap = Bitmap::create(16, 16);

    Direct3D9Testing::setCooperativeLevel(D3DERR_DEVICELOST);
    size_t start = Direct3D9Testing::log().size();
    // The error text goes to standard output, and the capture has to cover both frames: one
    // message is expected from each.
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 2; ++frame) {
        window.beginFrame();
        window.clear(1, 0, 0, 1);
        window.drawBitmap(centreQuad(), bitmap);
        window.endFrame();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[error] Direct3D device lost\n[error] Direct3D device lost\n");
    EXPECT_TRUE(callsSince(start, "BeginScene").empty());
    EXPECT_FALSE(Direct3D9Testing::presentedFrame()) << "nothing shown";

    // The display is back: the device is reset, with a new buffer, and draws.
    Direct3D9Testing::setCooperativeLevel(D3DERR_DEVICENOTRESET);
    start = Direct3D9Testing::log().size();
    window.beginFrame();
    EXPECT_EQ(callsSince(start, "Reset"), (Log{"Reset windowed 1 swap 1 format 0 -> ok"}));
    // Direct3D 9 refuses to reset a device while resources in the default pool exist, so the
    // vertex buffer must go first and be created anew afterwards.
    EXPECT_LT(indexOf("Release vertex buffer", start), indexOf("Reset windowed 1 swap 1 format 0 -> ok", start));
    // 12288 bytes are 512 vertices of 24 bytes each.
    EXPECT_EQ(callsSince(start, "CreateVertexBuffer"), (Log{"CreateVertexBuffer 12288 usage 0x208 fvf 0x142 pool 0"}));
    EXPECT_EQ(callsSince(start, "BeginScene").size(), 1u);
    window.clear(0, 0, 1, 1);
    window.setColor(1, 0, 0, 1);
    // The quad covers the middle of the 64 by 48 frame, so pixel (32, 24) shows red and the corner
    // keeps the blue of the clear.
    window.drawQuad(Quad::fromRect(Rect(-0.5f, -0.25f, 1.0f, 0.5f), -1.0f));
    window.endFrame();
    EXPECT_EQ(callsSince(start, "DrawPrimitive"), (Log{"DrawPrimitive 4 0 2"}));
    EXPECT_EQ(callsSince(start, "Present"), (Log{"Present -> ok"}));
    boost::shared_ptr<FrameBuffer> frame = Direct3D9Testing::presentedFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(frame->pixel(32, 24) & 0xFFFFFF, 0xFF0000u) << "drawn with the projection set again";
}

TEST(WindowWinD3D, WithoutADeviceFramesDoNothing)
{
    Direct3DSetUp setUp;
    // The probe must succeed before creation is made to fail. Its answer is kept, so the window
    // still tries to create a device and meets the failure itself.
    ASSERT_TRUE(probeDirect3D());
    Direct3D9Testing::settings().failAllCreation = true;
    {
        ShownD3D viewer(fixedScreen());
        WindowWinD3D& window = *viewer.window;
        EXPECT_FALSE(window.device());
        // A first attempt and one more are made before the window goes on without a device.
        EXPECT_EQ(Direct3D9Testing::calls("CreateDevice adapter 0 type 1 focus window").size(), 2u);
        size_t start = Direct3D9Testing::log().size();
        BitmapRef bitmap = Bitmap::create(16, 16);
        const float colors[16] = {};
        window.beginFrame();
        window.clear(1, 1, 1, 1);
        window.setBlendMode(0);
        window.setScissor(0, 0, 4, 4);
        window.clearScissor();
        window.drawBitmap(centreQuad(), bitmap);
        window.drawBitmapColored(centreQuad(), bitmap, TexQuad(), colors);
        window.drawQuad(centreQuad());
        window.drawRect2D(0, 0, 1, 1);
        window.loadMatrix();
        window.endFrame();
        // The log was measured after the window was shown, so a single call from the frame would
        // make it longer.
        EXPECT_EQ(Direct3D9Testing::log().size(), start) << "no call reaches a device";
        // Drawing does not attach a texture to the bitmap either.
        EXPECT_FALSE(bitmap->texture());
        window.hide();
    }
    // Checked outside the block, once the viewer has closed its window.
    EXPECT_EQ(Direct3D9Testing::liveDevices(), 0);
}

TEST(WindowWinD3D, TexturesGoBeforeTheDeviceAndTheRendererIsReported)
{
    Direct3DSetUp setUp;
    // Starts from 0, so the 2 read below must have been reported while the viewer was set up.
    Stats::instance()->setSoftwareRendererStatus(0);
    ShownD3D viewer(fixedScreen());
    WindowWinD3D& window = *viewer.window;
    EXPECT_EQ(Stats::instance()->softwareRendererStatus(), 2);

    BitmapRef bitmap = Bitmap::create(300, 200);
    window.beginFrame();
    window.drawBitmap(centreQuad(), bitmap);
    window.endFrame();
    ASSERT_TRUE(bitmap->texture());
    // The cast holds because this bitmap was drawn by the Direct3D window alone.
    auto* texture = static_cast<BitmapTextureWinD3D*>(bitmap->texture());
    // 300 by 200 grows to the next powers of two, 512 by 256.
    EXPECT_EQ(texture->textureWidth(), 512);
    EXPECT_EQ(texture->textureHeight(), 256);
    EXPECT_EQ(Direct3D9Testing::calls("CreateTexture"), (Log{"CreateTexture 512x256 levels 1 usage 0x0 format 21 pool 1"}));
    EXPECT_EQ(Direct3D9Testing::liveTextures(), 1);

    const size_t start = Direct3D9Testing::log().size();
    // The test still holds the bitmap here, so it is hiding the window that takes the texture
    // away, not the bitmap's end.
    window.hide();
    EXPECT_FALSE(bitmap->texture());
    EXPECT_EQ(Direct3D9Testing::liveTextures(), 0);
    Log releases = callsSince(start, "Release");
    // The order matters: texture and vertex buffer belong to the device, which has to go last,
    // with no resources left.
    ASSERT_EQ(releases.size(), 3u);
    EXPECT_EQ(releases[0].substr(0, 15), "Release texture");
    EXPECT_EQ(releases[1], "Release vertex buffer");
    EXPECT_EQ(releases[2], "Release device, resources left 0");
}

TEST(WindowWinD3D, AFailedTextureDrawsTheBitmapUntextured)
{
    Direct3D9TestSettings settings;
    settings.failTextureCreation = true;
    Direct3DSetUp setUp(64, 48, settings);
    ShownD3D viewer(fixedScreen());
    WindowWinD3D& window = *viewer.window;
    BitmapRef bitmap = Bitmap::create(16, 16);
    window.beginFrame();
    window.clear(0, 0, 0, 1);
    window.setColor(0, 1, 0, 1);
    window.drawBitmap(Quad::fromRect(Rect(-0.5f, -0.25f, 1.0f, 0.5f), -1.0f), bitmap);
    window.endFrame();
    EXPECT_EQ(Direct3D9Testing::calls("SetTexture 0"), (Log{"SetTexture 0 null"}));
    ASSERT_TRUE(Direct3D9Testing::presentedFrame());
    // The bitmap's quad appears in the plain current colour, opaque green, instead of being
    // skipped.
    EXPECT_EQ(Direct3D9Testing::presentedFrame()->pixel(32, 24), 0xFF00FF00u);
}

TEST(Direct3DProbe, CapabilitiesDecideOncePerProcess)
{
    // The probe passes when both capability bits are set, there is a vertex stream and a device
    // can be created; the later rows spoil one of these at a time.
    const struct {
        DWORD devCaps;
        DWORD maxStreams;
        bool failCreation;
        bool passes;
    } cases[] = {
        {D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_HWRASTERIZATION, 16, false, true},
        {D3DDEVCAPS_HWRASTERIZATION, 16, false, false},
        {D3DDEVCAPS_DRAWPRIMTLVERTEX, 16, false, false},
        {D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_HWRASTERIZATION, 0, false, false},
        {D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_HWRASTERIZATION, 16, true, false},
    };
    for (const auto& c : cases) {
        Direct3D9TestSettings settings;
        settings.devCaps = c.devCaps;
        settings.maxStreams = c.maxStreams;
        settings.failAllCreation = c.failCreation;
        // A new set-up for each row forgets the previous answer, otherwise the first row would
        // decide them all.
        Direct3DSetUp setUp(64, 48, settings);
        EXPECT_EQ(probeDirect3D(), c.passes) << c.devCaps << " " << c.maxStreams;
        EXPECT_EQ(direct3D() != nullptr, c.passes);
        EXPECT_EQ(Direct3D9Testing::liveDevices(), 0) << "the probe's device is released";
        const Log creations = Direct3D9Testing::calls("CreateDevice");
        ASSERT_EQ(creations.size(), 1u);
        // The 57 characters end at the w that begins the next word; the rest of the line is left
        // unchecked.
        EXPECT_EQ(creations[0].substr(0, 57), "CreateDevice adapter 0 type 1 focus null behaviour 0x42 w");
        // The first answer stays, whatever changes.
        Direct3D9Testing::settings().devCaps = c.passes ? 0 : D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_HWRASTERIZATION;
        Direct3D9Testing::settings().maxStreams = 16;
        Direct3D9Testing::settings().failAllCreation = false;
        // The settings now say the opposite of the row, so an unchanged result can come just from
        // the remembered answer.
        EXPECT_EQ(probeDirect3D(), c.passes);
        // The second probe did not even create the Direct3D object again.
        EXPECT_EQ(Direct3D9Testing::calls("Direct3DCreate9").size(), 1u);
    }
}

TEST(Direct3DProbe, TheRealFormFailsAndAutoChoosesSoftware)
{
    // An answer left from an earlier test would hide the one this test is after.
    resetDirect3DProbeForTesting();
    Direct3D9Testing::remove();
    EXPECT_FALSE(probeDirect3D());
    EXPECT_FALSE(direct3D());
    ASSERT_TRUE(Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"auto"));
    chooseRenderMode(true);
    EXPECT_EQ(renderMode(), renderModeSoftware);

    // With the stand-in, "auto" reaches Direct3D and the factory builds it.
    Direct3DSetUp setUp;
    chooseRenderMode(true);
    EXPECT_EQ(renderMode(), renderModeDirect3D);
    // The value stored now ends in a space, yet the window created next is still the Direct3D one;
    // chooseRenderMode is not called again in between.
    ASSERT_TRUE(Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"auto "));
    Window* window = Window::create(fixedScreen());
    EXPECT_TRUE(dynamic_cast<WindowWinD3D*>(window));
    EXPECT_STREQ(dynamic_cast<WindowWin*>(window)->className(), L"TesvaraWindowWinD3D");
    ManualThreadQueue queue;
    window->close();
    queue.runUntilIdle();
    // The set-up's destructor restores Windowed but not this value, so the test puts "auto" back
    // itself.
    Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"auto");
}

// The software back end's layer tree, drawn through Direct3D.
TEST(WindowWinD3DGolden, TheSoftwareBackEndsLayerTree)
{
    Direct3DSetUp setUp;
    ShownD3D viewer(fixedScreen());
    test::GoldenLayerTree tree;
    tree.drawOn(*viewer.window);
    boost::shared_ptr<FrameBuffer> frame = Direct3D9Testing::presentedFrame();
    ASSERT_TRUE(frame);
    // The golden image is the one the software window is compared with; this comparison allows a
    // margin.
    EXPECT_TRUE(test::matchesGoldenWithin(*frame, test::GoldenLayerTree::golden, 1, 0));
}

// With the half-pixel shift, a quad on whole pixels samples texel centres:
// bilinear filtering then gives each texel exactly.
TEST(WindowWinD3DGolden, APixelAlignedQuadSamplesTexelCentres)
{
    Direct3DSetUp setUp;
    ShownD3D viewer(fixedScreen());
    WindowWinD3D& window = *viewer.window;
    std::vector<std::string> log;
    ProbeLayer root("root", &log, 0, 0, 64, 48);
    test::coverWindowInPixels(root, 64, 48);
    BitmapRef bitmap = test::gradientBitmap();
    root.onDraw = [&bitmap](Window* w) {
        w->clear(0, 0, 0, 1);
        // Full alpha keeps the texels unscaled, which the exact comparison below depends on.
        w->setAlpha(1.0f);
        w->drawBitmapAt(5, 7, bitmap);
    };
    window.setRootLayer(&root);
    window.renderFrame();
    // The root is declared after the viewer and is destroyed before it, so the window must drop it
    // first.
    window.setRootLayer(nullptr);
    boost::shared_ptr<FrameBuffer> frame = Direct3D9Testing::presentedFrame();
    ASSERT_TRUE(frame);
    // The gradient is 16 by 8 pixels, and the index takes its rows to be 16 pixels apart.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(frame->pixel(5 + x, 7 + y), bitmap->pixels()[y * 16 + x]) << x << "," << y;
    // Columns 4 and 21 lie just outside the image, which covers 5 to 20. They must stay black, so
    // filtering has not spread past the edge.
    EXPECT_EQ(frame->pixel(4, 7) & 0xFFFFFF, 0u);
    EXPECT_EQ(frame->pixel(21, 7) & 0xFFFFFF, 0u);
}
