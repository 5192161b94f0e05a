// test-labels: render-gl
// The OpenGL back end on Mesa llvmpipe under Xvfb (started here): the probe,
// drawing read back from GL, textures, programs, render buffers and the
// effects against their formulas, and windows opened and closed again.
#include "core/utils/Storage.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/BitmapTextureWinGL.h"
#include "platform/win/GpuProgramGL.h"
#include "platform/win/OpenGLProbe.h"
#include "platform/win/RenderBufferGL.h"
#include "platform/win/RenderMode.h"
#include "platform/win/ScreenWin.h"
#include "render/Bitmap.h"
#include "render/Effect.h"
#include "render/ProbeLayer.h"
#include "support/GLTesting.h"
#include "support/GoldenImage.h"
#include "support/GoldenLayerTree.h"
#include "support/PreferencesEnvironment.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace tesvara;
using tesvara::test::ProbeLayer;
using tesvara::test::pixelNear;

namespace {

// Probe coordinates such as (0, 47) and (50, 10) assume this size. The patterns do too: x * 4
// reaches 252 and y * 5 reaches 235, so both still fit in a byte, which a larger W or H could
// break.
constexpr int W = 64;
constexpr int H = 48;

// Registered during static initialisation, before main runs. GoogleTest takes ownership of both
// environments and sets them up in the order of registration, the display before the preferences,
// then tears them down in reverse.
const ::testing::Environment* const display =
    ::testing::AddGlobalTestEnvironment(new test::GLDisplayEnvironment(W, H));
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// A failed ASSERT returns from this helper alone; the caller carries on with the mode that was
// there before.
void setEffectsMode(const wchar_t* mode)
{
    ASSERT_TRUE(Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", mode));
}

// Packs channels as 0xAARRGGBB, clamping each to 0..1 and rounding to nearest, so 0.5 becomes 128.
// It does not premultiply: callers pass colours already multiplied by alpha.
uint32_t argb(float a, float r, float g, float b)
{
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Reads one byte of a 0xAARRGGBB pixel back as 0..1. Shift 24 is alpha, 16 red, 8 green and 0
// blue.
float channel(uint32_t pixel, int shift)
{
    return static_cast<float>((pixel >> shift) & 0xFF) / 255.0f;
}

// A bitmap of pixels given by a function of (x, y), in a buffer `stride`
// pixels wide.
BitmapRef patternBitmap(int width, int height, int stride, const std::function<uint32_t(int, int)>& pixel)
{
    // The stride counts pixels, not bytes, and must be at least the width or rows would overlap.
    // With 20 pixels in a row of 32, pixel (0, 1) sits at index 32, and indices 20 to 31 keep the
    // zeros from calloc.
    uint32_t* pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(stride) * height, sizeof(uint32_t)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * stride + x] = pixel(x, y);
    return Bitmap::fromPixels(pixels, width, height, stride);
}

double smoothstep(double e0, double e1, double x)
{
    const double s = std::min(1.0, std::max(0.0, (x - e0) / (e1 - e0)));
    return s * s * (3 - 2 * s);
}

// The background's formula at texture coordinate (u, v), light angle theta
// and view direction view.
uint32_t wallBackground(double u, double v, double theta, const double view[3], double alpha)
{
    // Scales in place and divides by the length, so a zero vector must not reach it. The view
    // vectors passed by the test avoid that because W and H are even: the pixel centre nearest the
    // middle is still 1/64 off in x.
    auto normalize = [](double* a) {
        const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (int i = 0; i < 3; ++i)
            a[i] /= l;
    };
    // t runs down the picture, from 0 at the top to 1 at the bottom, against v.
    const double t = 1 - v;
    const double n[3] = {0, 0.19611613, -0.98058069};
    // How far the light follows theta: 0.2 down to t = 0.379, rising to 1 at 0.539, held there
    // until 0.8 and falling back to 0.2 at the bottom.
    const double k = 0.2 + 0.8 * smoothstep(0.379, 0.539, t) * (1 - smoothstep(0.8, 1.0, t));
    double l[3] = {std::sin(theta), 0, std::cos(theta)};
    normalize(l);
    // A blend of straight up, (0, 1, 0), and l in proportion k. At k = 1 it is l itself; at k =
    // 0.2 it points mostly upwards. Blending two unit vectors shortens the result, hence the
    // second normalisation.
    double d[3] = {k * l[0], 1 + k * (l[1] - 1), k * l[2]};
    normalize(d);
    double vv[3] = {view[0], view[1], view[2]};
    normalize(vv);
    // The halfway vector between the view and the surface normal. n is stored pointing away, so
    // subtracting it here, and negating the dot product for dd, turns it round.
    double h[3] = {vv[0] - n[0], vv[1] - n[1], vv[2] - n[2]};
    normalize(h);
    const double dd = -(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]);
    const double diffuse = std::max(dd, 0.0);
    // No highlight where the light comes from behind the surface, even if the halfway vector would
    // give one.
    const double specular = dd > 0 ? std::pow(std::max(d[0] * h[0] + d[1] * h[1] + d[2] * h[2], 0.0), 20) : 0;
    // a serves red and green, b blue. Fully lit without a highlight both are 0.24; unlit they are
    // 0.048 and 0.12, so the dark parts lean to blue.
    const double a = 0.24 * (0.8 * diffuse + 0.2) + 0.1 * specular;
    const double b = 0.24 * (0.5 * diffuse + 0.5) + 0.09 * specular;
    // The mask that fades the lit patch into the flat 0.07. It is zero at t up to 0.44, at the
    // bottom and at the left and right edges, and its factors in t overlap at their strongest near
    // 0.59.
    const double m = std::pow(smoothstep(0.44, 0.6, t), 0.9) * std::pow(1 - smoothstep(0.5879, 1.0, t), 0.9)
        * std::pow(smoothstep(0, 0.33, u), 0.9) * std::pow(1 - smoothstep(0.67, 1.0, u), 0.9);
    // The result is premultiplied: where m is 0 and alpha is 0.5, a channel is 0.07 * 0.5 = 0.035,
    // which is byte 9.
    const float rg = static_cast<float>((0.07 + m * (a - 0.07)) * alpha);
    const float blue = static_cast<float>((0.07 + m * (b - 0.07)) * alpha);
    return argb(static_cast<float>(alpha), rg, rg, blue);
}

// Gives each test a freshly opened OpenGL window with a root layer covering it. Tests hand their
// drawing to frame(), which runs it while the window's context is current, and use intoBuffer()
// inside that drawing to read a render buffer back. Closing the window also checks that no GL
// error was recorded, so tests that provoke one must clear the list themselves.
class WindowWinGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the window opens and for every test, since a test may have changed it; the
        // effects level of the new window comes from it.
        setEffectsMode(L"all");
        // GoogleTest makes a new fixture object per test, so the flag is static to keep SetUp from
        // probing more than once in the process.
        static bool probed = false;
        if (!probed)
            probeOpenGL();
        probed = true;
        openWindow();
    }

    void TearDown() override { closeWindow(); }

    void openWindow()
    {
        window = new test::CapturingWindowGL(boost::shared_ptr<Screen>(new test::FixedSizeScreen(W, H)));
        window->show();
        // On failure the rest of openWindow is skipped. Coming from SetUp, that fatal failure also
        // keeps the test body from running, while TearDown still closes the window.
        ASSERT_TRUE(window->renderingContext()) << "no OpenGL context on Xvfb";
        root.reset(new ProbeLayer("root", &log, 0, 0, W, H));
        test::coverWindowInPixels(*root, W, H);
        window->setRootLayer(root.get());
    }

    void closeWindow()
    {
        // Nothing is open after an earlier closeWindow, so a repeated call is harmless.
        if (!window)
            return;
        // The layer belongs to the fixture and is replaced by the next openWindow, so the window
        // lets go of it before closing.
        window->setRootLayer(nullptr);
        // front() is evaluated only when the check fails, and then the list has an entry; on an
        // empty list it is not reached.
        EXPECT_TRUE(window->glErrors.empty()) << window->glErrors.front();
        window->close();
        // Jobs queued by the closing run here, while the fixture and its queue still exist.
        queue.runUntilIdle();
        window = nullptr;
    }

    // One frame with `draw` as the root's drawing; the frame as presented.
    const shim::FrameBuffer& frame(const std::function<void(Window*)>& draw)
    {
        // The drawing usually captures locals of the test by reference, so it is installed for a
        // single frame and removed before returning. The returned reference is to the window's
        // last frame; read it before drawing another.
        root->onDraw = draw;
        window->requestRedraw();
        window->renderFrame();
        root->onDraw = nullptr;
        EXPECT_TRUE(window->lastFrame);
        return *window->lastFrame;
    }

    // Draws into a render buffer of the window's size within a frame and
    // answers what it holds.
    boost::shared_ptr<shim::FrameBuffer> intoBuffer(RenderBuffer* buffer, const std::function<void()>& draw)
    {
        // The pixels are read between bind and unbind, while the buffer is the one being drawn to.
        // They come back as a separate copy that outlives the buffer.
        buffer->bind();
        draw();
        auto pixels = test::readGLPixels(W, H);
        buffer->unbind();
        return pixels;
    }

    ManualThreadQueue queue;
    // Declared before root, which holds its address: members are destroyed in reverse order, so
    // the log outlasts the layer.
    std::vector<std::string> log;
    std::unique_ptr<ProbeLayer> root;
    test::CapturingWindowGL* window = nullptr;
};

} // namespace

TEST_F(WindowWinGLTest, TheProbeOnLlvmpipeFindsTheArbProfilesAndLevelOne)
{
    // Starts true so that the expected false proves the probe wrote its answer.
    bool answer = true;
    const std::string extensions = probeOpenGL(&answer);
    EXPECT_FALSE(answer) << "Mesa is not a card for every effect";
    EXPECT_NE(extensions.find("GLX_"), std::string::npos) << "the window-system list: " << extensions;
    EXPECT_EQ(vertexProgramProfiles(), (std::set<std::string>{"arbvp1"}));
    EXPECT_EQ(fragmentProgramProfiles(), (std::set<std::string>{"arbfp1"}));
    EXPECT_EQ(window->effectsLevel(), Window::effectsAll) << "from the preference";

    setEffectsMode(L"auto");
    EXPECT_FALSE(probeOpenGLMode());
    test::CapturingWindowGL undecided(boost::shared_ptr<Screen>(new test::FixedSizeScreen(W, H)));
    undecided.show();
    EXPECT_EQ(undecided.effectsLevel(), Window::effectsNone) << "Mesa/X.org is not an NVIDIA card";
    // Hiding takes the window's context down while the local window object still exists; its
    // destructor runs at the end of the test.
    undecided.hide();
    setEffectsMode(L"all");
    EXPECT_TRUE(probeOpenGLMode());
    Window* created = Window::create(ScreenWin::forPrimaryMonitor());
    EXPECT_EQ(renderMode(), renderModeOpenGL);
    EXPECT_TRUE(dynamic_cast<WindowWinGL*>(created)) << "the OpenGL back end for mode 2";
    created->close();
    queue.runUntilIdle();
    {
        // The preference is still "all" at this point, which gave true above, so a false answer
        // here shows the environment variable taking precedence.
        test::ScopedEnv software("TESVARA_SOFTWARE_RENDERING", "1");
        EXPECT_FALSE(probeOpenGLMode());
    }
}

TEST_F(WindowWinGLTest, ScissorRowsCountFromTheTopAndColoursArePremultiplied)
{
    const shim::FrameBuffer& pixels = frame([](Window* w) {
        w->clear(0, 0, 0, 1);
        // Covers columns 10 to 29 and rows 5 to 12 from the top. The probes below sit on the
        // corners inside it and one pixel beyond its edges.
        w->setScissor(10, 5, 20, 8);
        // Premultiplied this is (0.5, 0.25, 0, 0.5); over black it leaves red 0.5 and green 0.25.
        w->setColor(1.0f, 0.5f, 0.0f, 0.5f);
        w->drawQuad(Quad::fromRect(Rect(0, 0, W, H), 0));
        w->clearScissor();
        // Replaces the orange by white at half alpha, so the quad turns the black into mid grey.
        w->setAlpha(0.5f);
        w->drawQuad(Quad::fromRect(Rect(40, 30, 10, 10), 0));
    });
    const uint32_t orange = argb(1, 0.5f, 0.25f, 0);
    const uint32_t black = 0xFF000000u;
    const struct {
        int x, y;
        uint32_t expected;
    } probes[] = {
        {10, 5, orange}, {29, 5, orange}, {10, 12, orange}, {29, 12, orange}, {20, 8, orange},
        {9, 5, black},   {10, 4, black},  {30, 12, black},  {29, 13, black},  {0, 47, black},
        {45, 35, argb(1, 0.5f, 0.5f, 0.5f)},
    };
    // The frame's own alpha byte is masked out by forcing it to 255; only the colours are
    // compared.
    for (const auto& p : probes)
        EXPECT_TRUE(pixelNear(pixels.pixel(p.x, p.y) | 0xFF000000u, p.expected, 1)) << p.x << "," << p.y;
}

TEST_F(WindowWinGLTest, SixBlendModesInARenderBuffer)
{
    boost::shared_ptr<shim::FrameBuffer> pixels;
    frame([&](Window* w) {
        std::unique_ptr<RenderBuffer> buffer(w->createRenderBuffer(W, H, false));
        ASSERT_TRUE(buffer);
        pixels = intoBuffer(buffer.get(), [w] {
            w->clear(0.2f, 0.4f, 0.6f, 0.5f);
            // One column of 10 pixels per mode, so no quad blends with the result of another. The
            // last ends at x = 59, within the 64.
            for (int mode = 0; mode < 6; ++mode) {
                w->setBlendMode(mode);
                w->setColor(0.8f, 0.6f, 0.2f, 0.5f);
                w->drawQuad(Quad::fromRect(Rect(mode * 10.0f, 0, 10, H), 0));
            }
            w->setBlendMode(Window::blendPremultipliedOver);
        });
    });
    // An ASSERT inside the drawing lambda leaves only that lambda. If the buffer could not be
    // made, pixels is still null and the test stops here.
    ASSERT_TRUE(pixels);
    const float s[4] = {0.4f, 0.3f, 0.1f, 0.5f}; // the source, premultiplied
    const float d[4] = {0.2f, 0.4f, 0.6f, 0.5f};
    auto mix = [&](std::function<float(int)> f) { return argb(f(3), f(0), f(1), f(2)); };
    // Indexed by mode number. For red, with source 0.4 and destination 0.2, the six results are
    // 0.4, 0.5, 0.3, 0.6, 0.2 and 0.08. No sum passes 1, so clamping plays no part; in mode 3
    // alpha just reaches it.
    const uint32_t expected[6] = {
        mix([&](int i) { return s[i]; }),
        mix([&](int i) { return s[i] + d[i] * (1 - s[3]); }),
        mix([&](int i) { return s[i] * s[3] + d[i] * (1 - s[3]); }),
        mix([&](int i) { return s[i] + d[i]; }),
        mix([&](int i) { return s[i] * (1 - d[3]); }),
        mix([&](int i) { return d[i] * s[i]; }),
    };
    for (int mode = 0; mode < 6; ++mode)
        EXPECT_TRUE(pixelNear(pixels->pixel(mode * 10 + 5, 20), expected[mode], 2)) << "mode " << mode;
}

TEST_F(WindowWinGLTest, APowerOfTwoTextureHoldsTheImageAtItsTopLeft)
{
    // Quadrants red, green, blue, white.
    BitmapRef bitmap = patternBitmap(300, 200, 300, [](int x, int y) {
        static const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        // The two comparisons add up to the quadrant's index: 0 top left, 1 top right, 2 bottom
        // left, 3 bottom right.
        return colours[(x >= 150) + 2 * (y >= 100)];
    });
    GLint textureWidth = 0, textureHeight = 0;
    // glGetTexImage writes the whole level, so this must hold 512 * 256 texels, not just the 300 *
    // 200 of the image.
    std::vector<uint32_t> texels(512 * 256);
    const shim::FrameBuffer& pixels = frame([&](Window* w) {
        w->clear(0, 0, 0, 1);
        w->drawBitmap(Quad::fromRect(Rect(0, 0, W, H), 0), bitmap);
        // The texture exists because the draw above made it, so the queries have to follow the
        // draw and stay inside the frame, where the context is current.
        glBindTexture(GL_TEXTURE_2D, static_cast<BitmapTextureWinGL*>(bitmap->texture())->name());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &textureHeight);
        // This format and type give each texel as one 0xAARRGGBB integer, the same layout as the
        // bitmap's pixels.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    });
    EXPECT_EQ(textureWidth, 512);
    EXPECT_EQ(textureHeight, 256);
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[199 * 512 + 299], 0xFFFFFFFFu);
    EXPECT_EQ(texels[150], 0xFF00FF00u);
    // Drawn whole, the image fills the quad: coordinates run to 300/512 and
    // 200/256, not to the texture's edge.
    EXPECT_TRUE(pixelNear(pixels.pixel(2, 2), 0xFFFF0000u, 2));
    // Column 61 samples near 61.5 * 300 / 64 = 288, inside the green quadrant. Were the
    // coordinates to run to the texture's edge, it would sample near 492, beyond the image.
    EXPECT_TRUE(pixelNear(pixels.pixel(W - 3, 2), 0xFF00FF00u, 2));
    EXPECT_TRUE(pixelNear(pixels.pixel(2, H - 3), 0xFF0000FFu, 2));
    EXPECT_TRUE(pixelNear(pixels.pixel(W - 3, H - 3), 0xFFFFFFFFu, 2));
}

TEST_F(WindowWinGLTest, ABitmapWithAWiderBufferIsUploadedRowByRow)
{
    // As the software flag allocates: 20 pixels a row in a buffer of 32.
    BitmapRef bitmap = patternBitmap(20, 10, 32, [](int x, int y) {
        // Every pixel differs from its neighbours, so a shifted row shows. The largest values, 19
        // * 12 = 228 and 9 * 25 = 225, fit in a byte. Uploading without regard to the stride would
        // start row 1 at index 20, in the padding, instead of 32.
        return 0xFF000000u | static_cast<uint32_t>(x * 12) << 16 | static_cast<uint32_t>(y * 25) << 8 | 0x40;
    });
    const shim::FrameBuffer& pixels = frame([&](Window* w) {
        w->clear(0, 0, 0, 1);
        w->setAlpha(1.0f);
        w->drawBitmapAt(0, 0, bitmap);
    });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_TRUE(pixelNear(pixels.pixel(x, y), bitmap->pixels()[y * 32 + x], 2)) << x << "," << y;
}

TEST_F(WindowWinGLTest, ATextureIsBoundOnceAndNewPixelsShowInTheNextFrame)
{
    BitmapRef bitmap = patternBitmap(8, 8, 8, [](int, int) { return 0xFFFF0000u; });
    BitmapTexture* made = nullptr;
    int binds[3] = {0, 0, 0};
    const shim::FrameBuffer& first = frame([&](Window* w) {
        WindowWinGL* gl = window;
        w->setAlpha(1.0f);
        // The counter belongs to the window and may already have moved, so the test compares
        // differences: one bind for two draws of the same bitmap, none for the plain quad, and
        // another when the bitmap returns.
        const int before = gl->textureBindCountForTesting();
        w->drawBitmap(Quad::fromRect(Rect(0, 0, 8, 8), 0), bitmap);
        made = bitmap->texture();
        w->drawBitmap(Quad::fromRect(Rect(8, 0, 8, 8), 0), bitmap);
        binds[0] = gl->textureBindCountForTesting() - before;
        EXPECT_EQ(gl->boundBitmap(), bitmap.get());
        w->drawQuad(Quad::fromRect(Rect(30, 30, 2, 2), 0));
        EXPECT_EQ(gl->boundBitmap(), nullptr);
        binds[1] = gl->textureBindCountForTesting() - before;
        w->drawBitmap(Quad::fromRect(Rect(16, 0, 8, 8), 0), bitmap);
        binds[2] = gl->textureBindCountForTesting() - before;
    });
    EXPECT_EQ(binds[0], 1);
    EXPECT_EQ(binds[1], 1);
    EXPECT_EQ(binds[2], 2) << "a quad in between unbinds";
    EXPECT_EQ(bitmap->texture(), made) << "one texture for both draws";
    EXPECT_TRUE(pixelNear(first.pixel(4, 4), 0xFFFF0000u, 1));
    EXPECT_EQ(window->boundBitmap(), nullptr) << "the frame's end unbinds";

    // Outside a frame: no context is current, so the texture makes its own.
    ASSERT_EQ(shim::wglGetCurrentContext(), nullptr);
    std::vector<uint32_t> blue(64, 0xFF0000FFu);
    bitmap->setPixels(blue.data(), 8);
    EXPECT_EQ(shim::wglGetCurrentContext(), nullptr) << "and releases it";
    const shim::FrameBuffer& second = frame([&](Window* w) {
        w->setAlpha(1.0f);
        w->drawBitmap(Quad::fromRect(Rect(0, 0, 8, 8), 0), bitmap);
    });
    EXPECT_TRUE(pixelNear(second.pixel(4, 4), 0xFF0000FFu, 1));
}

TEST_F(WindowWinGLTest, ProgramsKeepTheirRegistersAndARejectedTextDoesNothing)
{
    frame([&](Window* w) {
        const std::string text = "!!ARBfp1.0\nPARAM c = program.local[0];\nMOV result.color, c;\nEND\n";
        // The checks below find gAlpha in local register 0 and the matrix m in registers 4 to 7.
        GpuProgramGL first(window, GpuProgramGL::fragmentTarget, text, {{"gAlpha", {-1, 0}}});
        // An error left pending by other code is not taken for the text's.
        glEnd();
        // closeWindow fails on recorded errors, so the one provoked by the stray glEnd is dropped.
        window->glErrors.clear();
        GpuProgramGL second(window, GpuProgramGL::fragmentTarget, text, {{"gAlpha", {-1, 0}}, {"m", {4, -1}}});
        ASSERT_NE(first.program(), 0u);
        ASSERT_NE(second.program(), 0u);

        first.bind();
        // A name the program does not list must change nothing, not even which program is bound.
        second.setParameter("unlisted", 1, 2, 3, 4);
        GLint bound = 0;
        glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
        EXPECT_EQ(static_cast<unsigned>(bound), first.program()) << "the bound program stays";
        Matrix4 matrix;
        for (int i = 0; i < 16; ++i)
            matrix.m[i] = static_cast<float>(i + 1);
        // The queries that follow read whichever program is bound. They see these values because
        // setting a listed parameter leaves second bound in place of first.
        second.setMatrixParameter("m", matrix);
        second.setParameter("gAlpha", 0.25f);
        for (int column = 0; column < 4; ++column) {
            GLfloat value[4] = {};
            glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 4 + column, value);
            // Each register takes four consecutive elements: register 5 holds m[4] to m[7], that
            // is 5, 6, 7 and 8.
            EXPECT_EQ(value[0], matrix.m[4 * column]) << "register " << 4 + column;
            EXPECT_EQ(value[3], matrix.m[4 * column + 3]);
        }
        // The nines show that the query really wrote; the zero it returns shows that the matrix
        // stopped at register 7.
        GLfloat untouched[4] = {9, 9, 9, 9};
        glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 8, untouched);
        EXPECT_EQ(untouched[0], 0.0f);
        GLfloat alpha[4] = {};
        glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 0, alpha);
        EXPECT_EQ(alpha[0], 0.25f);
        EXPECT_EQ(alpha[1], 0.0f);
        first.unbind();

        GpuProgramGL rejected(window, GpuProgramGL::fragmentTarget, "!!ARBfp1.0\nNOT AN INSTRUCTION;\nEND\n",
                              {{"gAlpha", {-1, 0}}});
        // Cleared before the rejected program is used, so an error raised by binding it or setting
        // its parameter would still fail closeWindow.
        window->glErrors.clear(); // the driver reports the rejection
        EXPECT_EQ(rejected.program(), 0u);
        EXPECT_TRUE(rejected.parameters().empty());
        std::unique_ptr<RenderBuffer> buffer(w->createRenderBuffer(W, H, false));
        auto pixels = intoBuffer(buffer.get(), [&] {
            w->clear(0, 0, 0, 0);
            rejected.bind();
            rejected.setParameter("gAlpha", 1.0f);
            w->setColor(0, 1, 0, 1);
            w->drawQuad(Quad::fromRect(Rect(0, 0, W, H), 0));
            rejected.unbind();
        });
        EXPECT_TRUE(pixelNear(pixels->pixel(10, 10), 0xFF00FF00u, 1)) << "drawn by the fixed pipeline";
    });
}

TEST_F(WindowWinGLTest, RenderBuffersWithAndWithoutMultisampling)
{
    frame([&](Window* w) {
        std::unique_ptr<RenderBufferGL> plain(static_cast<RenderBufferGL*>(w->createRenderBuffer(W, H, false)));
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->resolveFramebuffer(), 0u);
        EXPECT_EQ(plain->multisampleRenderbuffer(), 0u);
        plain->bind();
        plain->finish();
        // Starts at -1 so that the 0 below must come from the query: finish() leaves the window's
        // own framebuffer bound.
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(bound, 0);

        std::unique_ptr<RenderBufferGL> multi(static_cast<RenderBufferGL*>(w->createRenderBuffer(W, H, true)));
        ASSERT_TRUE(multi);
        EXPECT_EQ(multi->sampling().colourSamples, 2);
        EXPECT_EQ(multi->sampling().coverageSamples, 0);
        EXPECT_NE(multi->resolveFramebuffer(), 0u);
        multi->bind();
        w->clear(0, 0, 0, 0);
        w->setColor(1, 0, 0, 1);
        w->drawQuad(Quad::fromRect(Rect(0, 0, 32, H), 0));
        multi->finish();
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(bound, 0);
        // The buffer is red in columns 0 to 31 and transparent elsewhere. Drawn over blue, it
        // leaves column 10 red and lets the blue through at column 50.
        w->clear(0, 0, 1, 1);
        w->drawRenderBuffer(Quad::fromRect(Rect(0, 0, W, H), 0), multi.get());
    });
    const shim::FrameBuffer& pixels = *window->lastFrame;
    EXPECT_TRUE(pixelNear(pixels.pixel(10, 10), 0xFFFF0000u, 1)) << "resolved and drawn upright";
    EXPECT_TRUE(pixelNear(pixels.pixel(50, 10), 0xFF0000FFu, 1));
}

TEST_F(WindowWinGLTest, TheGradientAndTheBackgroundMatchTheirFormulas)
{
    registerEffects();
    boost::shared_ptr<shim::FrameBuffer> gradient, background, halved;
    // Filled with ones so that a zero read back means something. gAlpha was last set to 0.5, and
    // that value must not have reached the vertex program.
    GLfloat vertexRegister0[4] = {1, 1, 1, 1};
    frame([&](Window* w) {
        std::unique_ptr<RenderBuffer> buffer(w->createRenderBuffer(W, H, false));
        std::unique_ptr<Effect> effect(Effect::create(w, "VerticalGradient"));
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->techniqueName(), "OpenGL");
        gradient = intoBuffer(buffer.get(), [&] {
            w->clear(0, 0, 0, 0);
            // With blending replaced, the buffer receives exactly what the fragment program wrote,
            // including its alpha, and the two backgrounds need no clear in between.
            w->setBlendMode(Window::blendReplace);
            effect->setFloat("gAlpha", 0.5f);
            effect->beginPass(0);
            w->drawRect2D(-1, -1, 1, 1);
            effect->endPass();
        });
        std::unique_ptr<Effect> wallBg(Effect::create(w, "WallBg"));
        ASSERT_TRUE(wallBg);
        Matrix4 identity;
        wallBg->setMatrix("gViewInverse", identity);
        wallBg->setMatrix("gWorldViewProjection", identity);
        wallBg->setFloat("gRotateAngle", 0.3f);
        // The same effect object runs twice, so the second pass also shows that a changed gAlpha
        // takes effect.
        for (float alpha : {1.0f, 0.5f}) {
            wallBg->setFloat("gAlpha", alpha);
            auto pixels = intoBuffer(buffer.get(), [&] {
                wallBg->beginPass(0);
                w->drawRect2D(-1, -1, 1, 1);
                wallBg->endPass();
            });
            (alpha == 1.0f ? background : halved) = pixels;
        }
        // Local parameters are read from the bound program, so the pass's vertex program is bound
        // for the query and unbound after it.
        auto* vertex = static_cast<GpuProgramGL*>(wallBg->pass(0).vertex);
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, vertex->program());
        glGetProgramLocalParameterfvARB(GL_VERTEX_PROGRAM_ARB, 0, vertexRegister0);
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
        w->setBlendMode(Window::blendPremultipliedOver);
    });
    EXPECT_EQ(vertexRegister0[0], 0.0f) << "gAlpha is not the vertex program's";
    int worst = 0;
    for (int y = 0; y < H; ++y) {
        // Rows are top-down here; v rises upwards in normalised coordinates.
        const double v = 1.0 - (y + 0.5) / H;
        // Premultiplied by the alpha of 0.5. The top row comes to about byte 20 and the bottom row
        // to 8.
        const float g = static_cast<float>((0.06 + 0.1 * v) * 0.5);
        EXPECT_TRUE(pixelNear(gradient->pixel(5, y), argb(0.5f, g, g, g), 1)) << "row " << y;
        for (int x = 0; x < W; ++x) {
            const double u = (x + 0.5) / W;
            const double view[3] = {-(2 * u - 1), -(2 * v - 1), 0};
            const uint32_t expected = wallBackground(u, v, 0.3, view, 1.0);
            EXPECT_TRUE(pixelNear(background->pixel(x, y), expected, 2)) << x << "," << y;
            EXPECT_TRUE(pixelNear(halved->pixel(x, y), wallBackground(u, v, 0.3, view, 0.5), 2)) << x << "," << y;
            // Holds the brightest red seen, despite its name. The unlit 0.07 is byte 18, so
            // passing 40 proves that the comparison covered the lit patch and not just a flat
            // picture.
            worst = std::max(worst, static_cast<int>((background->pixel(x, y) >> 16) & 0xFF));
        }
    }
    EXPECT_GT(worst, 40) << "the lit band shows";
}

TEST_F(WindowWinGLTest, TheMotionBlurAndTheSelectionGlowMatchTheirFormulas)
{
    registerEffects();
    // The source: a white column in the top half, and a smooth gradient.
    BitmapRef column = patternBitmap(W, H, W, [](int x, int y) { return x == 20 && y < H / 2 ? 0xFFFFFFFFu : 0u; });
    BitmapRef smooth = patternBitmap(W, H, W, [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 | 0x80;
    });
    boost::shared_ptr<shim::FrameBuffer> still, blurred, source, glow;
    frame([&](Window* w) {
        std::unique_ptr<RenderBuffer> a(w->createRenderBuffer(W, H, false));
        std::unique_ptr<RenderBuffer> b(w->createRenderBuffer(W, H, false));
        std::unique_ptr<Effect> blur(Effect::create(w, "WallMotionBlur"));
        std::unique_ptr<Effect> selection(Effect::create(w, "WallSelection"));
        ASSERT_TRUE(blur && selection);
        EXPECT_EQ(blur->techniqueName(), "OpenGL");
        w->setBlendMode(Window::blendReplace);
        w->setAlpha(1.0f);
        intoBuffer(a.get(), [&] { w->drawBitmapAt(0, 0, column); });
        // The buffer has to be finished before it is sampled as a texture by the passes below.
        a->finish();
        const Quad whole = Quad::fromRect(Rect(-1, -1, 2, 2), 0);
        blur->setFloat2("gViewportSize", W, H);
        for (float speed : {0.0f, 1.0f}) {
            blur->setFloat("gWallSpeed", speed);
            auto pixels = intoBuffer(b.get(), [&] {
                blur->beginPass(0);
                w->drawRenderBuffer(whole, a.get());
                blur->endPass();
            });
            (speed == 0.0f ? still : blurred) = pixels;
        }
        // Buffer a is reused for the second source. Its pixels are read back so that the glow is
        // computed from what GL stored, not from the pattern's exact values.
        source = intoBuffer(a.get(), [&] { w->drawBitmapAt(0, 0, smooth); });
        a->finish();
        // The centre of pixel (32, 24), so that this pixel's samples all fall on itself.
        selection->setFloat2("gCenterPoint", 32.5f / W, 24.5f / H);
        selection->setFloat("gAlpha", 0.75f);
        glow = intoBuffer(b.get(), [&] {
            selection->beginPass(0);
            w->drawRenderBuffer(whole, a.get());
            selection->endPass();
        });
        w->setBlendMode(Window::blendPremultipliedOver);
    });
    // Speed 0 leaves the image as it was, upright.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(still->pixel(x, y), column->pixels()[y * W + x]) << x << "," << y;
    // Taps 2 pixels apart at speed 1 on a viewport 64 wide.
    const double weights[5] = {50 / 223.0, 45 / 223.0, 27.5 / 223.0, 9 / 223.0, 5 / 223.0};
    // The column at x = 20 is picked up at even distances up to 8, so at 12, 14 and so on to 28.
    // At x = 22 the value is 45 / 223, byte 51. The centre weight and both sides add up to 1.
    for (int x = 0; x < W; ++x) {
        const int offset = x - 20;
        double value = 0;
        if (offset % 2 == 0 && std::abs(offset) <= 8)
            value = weights[std::abs(offset) / 2];
        const float f = static_cast<float>(value);
        EXPECT_TRUE(pixelNear(blurred->pixel(x, 10), argb(f, f, f, f), 1)) << "x " << x;
        // Row 40 lies below the white column: a blur that mixed rows or turned the image over
        // would leave something here.
        EXPECT_EQ(blurred->pixel(x, 40), 0u) << "x " << x;
    }
    // The glow: 64 samples towards the centre, brightened.
    const double cx = 32.5 / W, cy = 24.5 / H;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double u = (x + 0.5) / W, v = (y + 0.5) / H;
            double sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < 64; ++k) {
                // The sample's distance from the centre shrinks from 1 to 1 - 63 / 140 = 0.55, cut
                // down to steps of 1/2048. For k = 1, 0.99286 * 2048 = 2033.4 becomes 2033 / 2048.
                const double f = std::floor((1.0 - k / 140.0) * 2048.0) / 2048.0;
                const int sx = std::min(W - 1, static_cast<int>((cx + (u - cx) * f) * W));
                const int sy = std::min(H - 1, static_cast<int>((cy + (v - cy) * f) * H));
                const uint32_t texel = source->pixel(sx, sy);
                // Sums follow the byte order of the pixel: 0 is blue, 1 green, 2 red and 3 alpha.
                for (int c = 0; c < 4; ++c)
                    sum[c] += channel(texel, 8 * c) / 64.0;
            }
            // Colours are doubled and capped at 1 before the fade of 0.75; alpha, below, is not
            // doubled. A mean of 0.25 gives 2 * 0.125 * 0.75 = 0.1875.
            auto bright = [](double s) { return static_cast<float>(std::min(1.0, 2 * std::pow(s, 1.5)) * 0.75); };
            const uint32_t expected =
                argb(static_cast<float>(std::pow(sum[3], 1.5) * 0.75), bright(sum[2]), bright(sum[1]), bright(sum[0]));
            EXPECT_TRUE(pixelNear(glow->pixel(x, y), expected, 3)) << x << "," << y;
        }
    }
    // At the centre every sample is the centre.
    const uint32_t centre = source->pixel(32, 24);
    auto bright = [](float s) { return std::min(1.0f, 2 * std::pow(s, 1.5f)) * 0.75f; };
    EXPECT_TRUE(pixelNear(glow->pixel(32, 24),
                          argb(std::pow(channel(centre, 24), 1.5f) * 0.75f, bright(channel(centre, 16)),
                               bright(channel(centre, 8)), bright(channel(centre, 0))),
                          1));
}

// The scene of the software back end's golden test, drawn with OpenGL.
TEST_F(WindowWinGLTest, TheSoftwareLayerTreeLooksTheSame)
{
    test::GoldenLayerTree tree;
    window->setRootLayer(&tree.root);
    window->requestRedraw();
    window->renderFrame();
    // The tree is local to this test, so the fixture's layer goes back before the ASSERT can
    // return and leave the window pointing at a destroyed one.
    window->setRootLayer(root.get());
    ASSERT_TRUE(window->lastFrame);
    EXPECT_TRUE(test::matchesGoldenWithin(*window->lastFrame, test::GoldenLayerTree::golden, 8, 40));
}

TEST_F(WindowWinGLTest, OpenCloseAndReopenDeletesEverythingInItsOwnContext)
{
    registerEffects();
    BitmapRef bitmap = patternBitmap(8, 8, 8, [](int, int) { return 0xFF00FF00u; });
    // The bitmap outlives all three windows and needs a new texture in each. Rounds 0 and 2 delete
    // the effect and buffer after their context has gone, round 1 before.
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<Effect> effect;
        std::unique_ptr<RenderBuffer> buffer;
        const shim::FrameBuffer& pixels = frame([&](Window* w) {
            w->clear(0, 0, 0, 1);
            w->setAlpha(1.0f);
            w->drawBitmap(Quad::fromRect(Rect(0, 0, 8, 8), 0), bitmap);
            effect.reset(Effect::create(w, "WallBg"));
            buffer.reset(w->createRenderBuffer(W, H, true));
        });
        EXPECT_TRUE(pixelNear(pixels.pixel(4, 4), 0xFF00FF00u, 1)) << "round " << round;
        ASSERT_TRUE(effect && buffer);
        ASSERT_TRUE(bitmap->texture());
        if (round == 1) {
            // Deleted while the window lives but outside a frame: their own
            // context is made current for it.
            effect.reset();
            buffer.reset();
            EXPECT_EQ(shim::wglGetCurrentContext(), nullptr);
        }
        window->hide(); // destroys the window and its context
        EXPECT_EQ(window->renderingContext(), nullptr);
        EXPECT_EQ(bitmap->texture(), nullptr) << "textures go with the context";
        // In round 1 the buffer is already null and counts as 0; otherwise the surviving object
        // must have forgotten its texture.
        EXPECT_EQ(static_cast<RenderBufferGL*>(buffer.get()) ? static_cast<RenderBufferGL*>(buffer.get())->texture()
                                                             : 0u,
                  0u);
        effect.reset(); // after the context: nothing left to delete
        buffer.reset();
        closeWindow();
        // Leaves a working window after the last round too, which TearDown then closes.
        openWindow();
    }
}
