// test-labels: render-gl perf-budgets
#include "platform/shim/gl/Wgl.h"
#include "support/GLTesting.h"

#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// The initialiser runs before main, so the environment is registered before any test starts;
// GoogleTest then owns and deletes it.
const ::testing::Environment* const display =
    ::testing::AddGlobalTestEnvironment(new test::GLDisplayEnvironment(64, 48));

// Fields not set here stay zero, so two requests differ only in buffering, depth and alpha.
PIXELFORMATDESCRIPTOR descriptor(bool doubleBuffer, BYTE depthBits, BYTE alphaBits)
{
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = 40;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (doubleBuffer ? PFD_DOUBLEBUFFER : 0);
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cAlphaBits = alphaBits;
    format.cDepthBits = depthBits;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

} // namespace

TEST(Wgl, TheProbesConnectionChoosesThePixelFormatsTheProgramsConnectionDoes)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = L"WglTestWindow";
    ASSERT_TRUE(RegisterClassExW(&windowClass));
    HWND window = CreateWindowExW(0, L"WglTestWindow", L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    HDC dc = GetDC(window);
    const PIXELFORMATDESCRIPTOR asked[] = {
        descriptor(true, 0, 0), descriptor(false, 0, 0), descriptor(true, 24, 0), descriptor(true, 0, 8),
    };
    // The answers the later rounds are held to, taken before this test opens a probes' connection.
    int onProgramConnection[4] = {};
    for (int i = 0; i < 4; ++i) {
        onProgramConnection[i] = ChoosePixelFormat(dc, &asked[i]);
        EXPECT_GT(onProgramConnection[i], 0) << i;
    }
    // Without this, an implementation that gave one number for every request would pass the
    // comparisons below.
    EXPECT_NE(onProgramConnection[0], onProgramConnection[1]) << "single and double buffering differ";
    // Asked twice on the probes' connection (the second answer is the one it
    // kept), then again once it was closed and opened anew.
    for (int round = 0; round < 3; ++round) {
        {
            // Lives only for this inner block, so the calls inside are made under it and it is
            // gone before the connection is closed below.
            ProbeGLConnection probes;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(ChoosePixelFormat(dc, &asked[i]), onProgramConnection[i]) << round << " " << i;
        }
        // Rounds 0 and 1 share a connection; closing it here makes round 2 open another.
        if (round == 1)
            closeProbeGLConnection();
    }
    // Closes the one round 2 opened, so that it doesn't outlast the test.
    closeProbeGLConnection();
    ReleaseDC(window, dc);
    DestroyWindow(window);
}
