/*
 * Carries an OpenGL test from starting the display to checking pixels. The environment directs the
 * process to its own Xvfb server through scoped variables, which last from SetUp to TearDown. Each
 * captured frame is read back in endFrame before the base class finishes it. Debug messages and
 * glGetError codes both end up in the window's glErrors, which a test inspects afterwards.
 */
#include "support/GLTesting.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

// The Mesa driver keeps a few strings for the process.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\nleak:libGLX_mesa.so\n";
}

namespace tesvara::test {

namespace {

void GLAPIENTRY recordDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                                   const void* user)
{
    if (type != GL_DEBUG_TYPE_ERROR)
        return;
    auto* errors = static_cast<std::vector<std::string>*>(const_cast<void*>(user));
    errors->push_back(message ? message : "GL error");
}

} // namespace

GLDriverLoad::GLDriverLoad()
{
#ifdef __SANITIZE_ADDRESS__
    __lsan_disable();
#endif
}

GLDriverLoad::~GLDriverLoad()
{
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
}

void GLDisplayEnvironment::SetUp()
{
    server_.reset(new XvfbServer(width_, height_));
    // A failed assertion returns from SetUp here, so without a server none of the variables is
    // set.
    ASSERT_TRUE(server_->running()) << server_->error();
    display_.reset(new ScopedEnv("DISPLAY", server_->display().c_str()));
    realDisplay_.reset(new ScopedEnv("TESVARA_NULL_DISPLAY", "0"));
    openGL_.reset(new ScopedEnv("TESVARA_SOFTWARE_RENDERING", "0"));
}

void GLDisplayEnvironment::TearDown()
{
    // Reverse order of SetUp: the DISPLAY override goes before the server it names.
    openGL_.reset();
    realDisplay_.reset();
    display_.reset();
    server_.reset();
}

boost::shared_ptr<shim::FrameBuffer> readGLPixels(int width, int height)
{
    boost::shared_ptr<shim::FrameBuffer> frame = shim::FrameBuffer::open(width, height);
    if (!frame)
        return frame;
    std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // This format and type give each uint32_t as 0xAARRGGBB on either byte order. With height 48,
    // frame row 0 is then taken from GL row 47.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    // GL's rows run upwards.
    for (int y = 0; y < height; ++y)
        std::copy(rows.begin() + static_cast<ptrdiff_t>(height - 1 - y) * width,
                  rows.begin() + static_cast<ptrdiff_t>(height - y) * width, frame->row(y));
    return frame;
}

void CapturingWindowGL::beginFrame()
{
    WindowWinGL::beginFrame();
    // A null entry point means no debug output, leaving glGetError as the only source.
    if (!debugOutputOn_ && glDebugMessageCallback) {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output runs the callback inside the failing GL call, on its thread, so
        // glErrors needs no lock.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(&recordDebugMessage, &glErrors);
        debugOutputOn_ = true;
    }
}

void CapturingWindowGL::endFrame()
{
    const Rect rect = frame();
    lastFrame = readGLPixels(static_cast<int>(rect.width), static_cast<int>(rect.height));
    // Several error flags may be pending and each call clears one, hence the loop. Errors from the
    // read-back above are caught too.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        char text[32];
        std::snprintf(text, sizeof text, "glGetError 0x%04x", error);
        glErrors.push_back(text);
    }
    WindowWinGL::endFrame();
}

::testing::AssertionResult pixelNear(uint32_t actual, uint32_t expected, int tolerance)
{
    // Alpha is compared too. With tolerance 2, a channel of 0x80 accepts 0x82 but not 0x83.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[80];
            std::snprintf(text, sizeof text, "pixel %08X, expected %08X within %d", actual, expected, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace tesvara::test
