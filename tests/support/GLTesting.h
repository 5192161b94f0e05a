#pragma once

// Tests of the OpenGL back end: an Xvfb server for the whole test program
// (Mesa draws with llvmpipe there), pixels read back from GL, and a window
// that keeps each frame and fails on any GL error.
//
//   const ::testing::Environment* const x =
//       ::testing::AddGlobalTestEnvironment(new tesvara::test::GLDisplayEnvironment(64, 48));

#include "platform/shim/raster/FrameBuffer.h"
#include "platform/win/WindowWinGL.h"
#include "render/Screen.h"
#include "support/SoftwareFrame.h"
#include "support/PlatformTesting.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tesvara::test {

// Starts Xvfb of that size before anything opens the display, and lets the
// program draw with OpenGL there.
class GLDisplayEnvironment : public ::testing::Environment {
public:
    GLDisplayEnvironment(int width, int height) : width_(width), height_(height) {}
    void SetUp() override;
    void TearDown() override;

private:
    int width_;
    int height_;
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<ScopedEnv> display_;
    std::unique_ptr<ScopedEnv> realDisplay_;
    std::unique_ptr<ScopedEnv> openGL_;
};

// While one lives, LeakSanitizer ignores what the calling thread allocates:
// a test holds one around each call that loads the OpenGL driver (a probe, a
// launch that probes) when it unloads the driver again. Mesa's driver keeps a
// few blocks for as long as it is loaded, and once it is unloaded no
// suppression can name the module they came from.
class GLDriverLoad {
public:
    GLDriverLoad();
    ~GLDriverLoad();
    GLDriverLoad(const GLDriverLoad&) = delete;
    GLDriverLoad& operator=(const GLDriverLoad&) = delete;
};

// The framebuffer bound for reading (the window's back buffer, or a bound
// render buffer) as a frame, top row first, alpha kept.
boost::shared_ptr<shim::FrameBuffer> readGLPixels(int width, int height);

// An OpenGL viewer window that keeps a copy of each frame before it is
// presented and records every GL error (debug output and glGetError).
class CapturingWindowGL : public WindowWinGL {
public:
    explicit CapturingWindowGL(const boost::shared_ptr<Screen>& screen_) : WindowWinGL(screen_) {}

    void beginFrame() override;
    void endFrame() override;

    boost::shared_ptr<shim::FrameBuffer> lastFrame;
    std::vector<std::string> glErrors;

private:
    bool debugOutputOn_ = false;
};

// Each channel within `tolerance` of the expected 0xAARRGGBB.
::testing::AssertionResult pixelNear(uint32_t actual, uint32_t expected, int tolerance);

} // namespace tesvara::test
