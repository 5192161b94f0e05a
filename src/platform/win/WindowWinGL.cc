/*
 * Draws quads, bitmaps and render buffers with fixed-function OpenGL in a Win32 window. WM_CREATE
 * makes the context and WM_DESTROY takes it down; in between, beginFrame makes it current, the
 * draw calls run, and endFrame swaps the buffers and lets it go. Bitmap draws pass through
 * bindBitmap, which makes a texture on first use and records the bitmap in boundBitmap_, so a run
 * of draws from one bitmap binds once. drawQuad and drawRenderBuffer clear that record first.
 * setAlpha and setColor hand GL premultiplied colours, which suit the blend function chosen at
 * set-up.
 */
#include "platform/win/WindowWinGL.h"

#include "platform/win/BitmapTexturePixo.h"
#include "platform/win/BitmapTextureWinGL.h"
#include "platform/win/GpuProgramGL.h"
#include "platform/win/OpenGLProbe.h"
#include "platform/win/RenderBufferGL.h"
#include "render/Bitmap.h"
#include "stats/Stats.h"

#include <GL/glew.h>

#include <string>

namespace tesvara {

using namespace shim;

// The arrays are passed with stride 0, so padding in either type would shift every corner after
// the first.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "quad corners are passed to GL as packed floats");
static_assert(sizeof(Vec2) == 2 * sizeof(float), "texture corners are passed to GL as packed floats");


WindowWinGL::WindowWinGL(const boost::shared_ptr<Screen>& screen_) : WindowWin(screen_)
{
    Stats::instance()->setSoftwareRendererStatus(2);
}

WindowWinGL::~WindowWinGL()
{
    // Closed without its window being destroyed: the context goes here.
    if (context_ && hwnd)
        tearDownContext(hwnd);
}

void WindowWinGL::fillWindowClass(WNDCLASSEXW& windowClass)
{
    WindowWin::fillWindowClass(windowClass);
    // With a DC of its own the window gets the same one from each GetDC, with its pixel format
    // kept, so makeCurrent need not release it.
    windowClass.style |= CS_OWNDC;
}

void WindowWinGL::fillCreateParams(CreateParams& params)
{
    WindowWin::fillCreateParams(params);
    params.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

const wchar_t* WindowWinGL::className()
{
    return L"TesvaraOpenGLWindowClass";
}

LRESULT WindowWinGL::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The context is made before the base class sees WM_CREATE and goes before it sees WM_DESTROY,
    // while the window still has a DC. Teardown nulls context_, so the destructor does not repeat
    // it.
    if (message == WM_CREATE)
        setUpContext(window);
    else if (message == WM_DESTROY && context_)
        tearDownContext(window);
    return WindowWin::handleMessage(window, message, wParam, lParam);
}

void WindowWinGL::setUpContext(HWND window)
{
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format = openGLPixelFormat();
    const int formatIndex = ChoosePixelFormat(dc, &format);
    // The pixel format must be set before wglCreateContext, which takes the format of the DC.
    if (formatIndex)
        SetPixelFormat(dc, formatIndex, &format);
    context_ = wglCreateContext(dc);
    if (!context_ || !wglMakeCurrent(dc, context_)) {
        // Nothing visible is drawn without a context.
        if (context_)
            wglDeleteContext(context_);
        // applyViewport and the destructor test for this null.
        context_ = nullptr;
        ReleaseDC(window, dc);
        return;
    }
    loadGLEntryPoints();
    // wglGetProcAddress needs a current context, so this follows wglMakeCurrent. A driver without
    // the extension answers null and keeps its own swap interval.
    if (auto swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(wglGetProcAddress("wglSwapIntervalEXT")))
        swapInterval(1);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // Source colours count as premultiplied; this is the same pair as mode 1 of setBlendMode.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    Bitmap::setMaxDecodeSize(maxTextureSize);
    const std::string renderer = glStringOf(GL_RENDERER);
    const std::string vendor = glStringOf(GL_VENDOR);
    // A level decided earlier is kept; the driver's names settle it only while it is undecided.
    if (effectsLevel() == effectsUndecided)
        setEffectsLevel(gpuEffectsLevel(vendor, renderer));
    wglMakeCurrent(nullptr, nullptr);
    ReleaseDC(window, dc);
}

void WindowWinGL::tearDownContext(HWND window)
{
    HDC dc = GetDC(window);
    wglMakeCurrent(dc, context_);
    // Deleting GL objects needs their context current, so textures and resources go between the
    // two wglMakeCurrent calls.
    releaseTextures();
    // Programs and render buffers still held by views go before the context.
    releaseResources();
    boundBitmap_ = nullptr;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context_);
    ReleaseDC(window, dc);
    context_ = nullptr;
}

void WindowWinGL::makeCurrent()
{
    HDC dc = paintDC ? paintDC : GetDC(hwnd);
    wglMakeCurrent(dc, context_);
}

void WindowWinGL::applyViewport()
{
    if (!context_)
        return;
    // Call this outside a painted frame: it ends with no context current, and later GL calls of
    // that frame would have no effect.
    HDC dc = GetDC(hwnd);
    wglMakeCurrent(dc, context_);
    Rect rect = frame();
    glViewport(0, 0, static_cast<GLsizei>(rect.width), static_cast<GLsizei>(rect.height));
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection().m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The identity has just replaced the model-view matrix, so the flag must not go on claiming
    // that the window's matrix is loaded.
    clearFlag(matrixLoaded);
    wglMakeCurrent(nullptr, nullptr);
    ReleaseDC(hwnd, dc);
}

void WindowWinGL::setBlendMode(int mode)
{
    // Source and destination factors by mode. Mode 0 overwrites, 1 lays premultiplied colour over,
    // 2 does so with straight alpha, 3 adds, 4 writes the source scaled by one minus the
    // destination's alpha, and 5 multiplies the two. Any other mode leaves the current one in
    // force.
    static const GLenum factors[6][2] = {{GL_ONE, GL_ZERO},
                                         {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                                         {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                         {GL_ONE, GL_ONE},
                                         {GL_ONE_MINUS_DST_ALPHA, GL_ZERO},
                                         {GL_ZERO, GL_SRC_COLOR}};
    if (mode < 0 || mode > 5)
        return;
    glBlendFunc(factors[mode][0], factors[mode][1]);
}

void WindowWinGL::setScissor(float sx, float sy, float sw, float sh)
{
    // GL counts rows from the bottom.
    const float viewportHeight = worldRect().height * pixelsPerUnit();
    glEnable(GL_SCISSOR_TEST);
    // In a viewport 600 high, a box with sy 100 and sh 200 ends at row 300 from the top, so its
    // lower edge is 600 - 300 = 300 from the bottom. The casts drop fractions.
    glScissor(static_cast<GLint>(sx), static_cast<GLint>(viewportHeight - (sy + sh)), static_cast<GLsizei>(sw),
              static_cast<GLsizei>(sh));
}

void WindowWinGL::clearScissor()
{
    glDisable(GL_SCISSOR_TEST);
}

void WindowWinGL::setAlpha(float a)
{
    // All four channels get the product, a premultiplied white: alpha() 0.5 and a 0.5 give 0.25 in
    // each.
    const float v = alpha() * a;
    glColor4f(v, v, v, v);
}

void WindowWinGL::setColor(float r, float g, float b, float a)
{
    // The colour comes in straight and is premultiplied here: r 0.8 with alpha() 0.5 and a 0.5 is
    // sent as 0.2, with alpha 0.25.
    const float v = alpha() * a;
    glColor4f(r * v, g * v, b * v, v);
}

void WindowWinGL::clear(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void WindowWinGL::drawCorners(const Quad& quad)
{
    glVertexPointer(3, GL_FLOAT, 0, quad.corners);
    glDrawArrays(GL_QUADS, 0, 4);
}

void WindowWinGL::drawRenderBuffer(const Quad& quad, RenderBuffer* buffer)
{
    if (!buffer)
        return;
    // This also clears boundBitmap_; otherwise the next draw of the same bitmap would skip its
    // bind and find texturing off.
    unbindBitmap();
    flushMatrix();
    // The first two corners take v 1 and the last two v 0, because GL renders into a texture with
    // row 0 at the bottom.
    static const float texCoords[8] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<RenderBufferGL*>(buffer)->texture());
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    drawCorners(quad);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void WindowWinGL::drawBitmapColored(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad,
                                    const float colors[16])
{
    if (!bindBitmap(bitmap))
        return;
    const TexQuad uv = normalizeTexQuad(*bitmap, texQuad);
    flushMatrix();
    // Four channels for each of four corners. Scaling all of them, not alpha alone, keeps
    // premultiplied colours premultiplied.
    float scaled[16];
    for (int i = 0; i < 16; ++i)
        scaled[i] = colors[i] * alpha();
    // The colour array leaves the current colour undefined: keep it.
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    glTexCoordPointer(2, GL_FLOAT, 0, uv.corners);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, scaled);
    drawCorners(quad);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4fv(current);
}

void WindowWinGL::drawBitmap(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad)
{
    if (!bindBitmap(bitmap))
        return;
    const TexQuad uv = normalizeTexQuad(*bitmap, texQuad);
    flushMatrix();
    glTexCoordPointer(2, GL_FLOAT, 0, uv.corners);
    drawCorners(quad);
}

void WindowWinGL::drawBitmap(const Quad& quad, const BitmapRef& bitmap)
{
    if (!bindBitmap(bitmap))
        return;
    flushMatrix();
    // The texture exists only after bindBitmap, so its image area cannot be read earlier. The bind
    // inside the called overload returns at once, as the bitmap is already bound.
    drawBitmap(quad, bitmap, static_cast<BitmapTextureWinGL*>(bitmap->texture())->imageArea());
}

void WindowWinGL::drawQuad(const Quad& quad)
{
    unbindBitmap();
    flushMatrix();
    drawCorners(quad);
}

bool WindowWinGL::supportsProgramProfile(const GpuProgramDefinition& definition)
{
    return vertexProgramProfiles().count(definition.profile) > 0
        || fragmentProgramProfiles().count(definition.profile) > 0;
}

GpuProgram* WindowWinGL::createGpuProgram(const GpuProgramDefinition& definition)
{
    // Vertex profiles are tried first, so a profile in both sets becomes a vertex program; one in
    // neither gives null, matching supportsProgramProfile.
    if (vertexProgramProfiles().count(definition.profile))
        return new GpuProgramGL(this, GpuProgramGL::vertexTarget, definition.text, definition.parameters);
    if (fragmentProgramProfiles().count(definition.profile))
        return new GpuProgramGL(this, GpuProgramGL::fragmentTarget, definition.text, definition.parameters);
    return nullptr;
}

RenderBuffer* WindowWinGL::createRenderBuffer(int bufferWidth, int bufferHeight, bool multisample)
{
    if (!glHasExtension("GL_EXT_framebuffer_object"))
        return nullptr;
    // Buffers may have any size, such as 800 by 600, so textures must not be limited to powers of
    // two. OpenGL 2.0 includes this without the extension.
    if (!glHasExtension("GL_ARB_texture_non_power_of_two") && !glVersionAtLeast(2, 0))
        return nullptr;
    return new RenderBufferGL(this, bufferWidth, bufferHeight, multisample);
}

void WindowWinGL::drawRect2D(float x0, float y0, float x1, float y1)
{
    const float vertices[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
    static const float texCoords[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    // Saves the array pointers and enables, so a bitmap bound before this call keeps its own
    // set-up after the pop.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_QUADS, 0, 4);
    glPopClientAttrib();
}

void WindowWinGL::beginFrame()
{
    makeCurrent();
}

void WindowWinGL::endFrame()
{
    SwapBuffers(wglGetCurrentDC());
    // Must come before the context is let go, since it makes GL calls. The next frame then starts
    // with no bitmap recorded.
    unbindBitmap();
    wglMakeCurrent(nullptr, nullptr);
}

void WindowWinGL::loadMatrix()
{
    glLoadMatrixf(topMatrix().m);
}

bool WindowWinGL::bindBitmap(const BitmapRef& bitmap)
{
    // The second test keeps a null bitmap from matching a null boundBitmap_ and passing as bound.
    if (bitmap.get() == boundBitmap_ && bitmap)
        return true;
    if (!bitmap) {
        unbindBitmap();
        return false;
    }
    // A bitmap has one texture, on the window that drew it first.
    if (bitmap->texture() && bitmap->texture()->window != static_cast<Window*>(this))
        return false;
    BitmapTextureWinGL* texture = static_cast<BitmapTextureWinGL*>(bitmap->texture());
    // A bitmap not yet loaded gets no texture and is tried again at its next draw.
    if (!texture && bitmap->state() == Bitmap::Loaded && bitmap->pixels()) {
        texture = new BitmapTextureWinGL(this, bitmap.get());
        bitmap->setTexture(texture);
    }
    if (!texture)
        return false;
    // Texturing and its coordinate array stay on from one bitmap to the next, so they are switched
    // on only after an unbind.
    if (!boundBitmap_) {
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glBindTexture(GL_TEXTURE_2D, texture->name());
    ++textureBinds_;
    boundBitmap_ = bitmap.get();
    return true;
}

void WindowWinGL::unbindBitmap()
{
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    boundBitmap_ = nullptr;
}

void WindowWinGL::restoreBoundTexture()
{
    BitmapTextureWinGL* texture =
        boundBitmap_ ? static_cast<BitmapTextureWinGL*>(boundBitmap_->texture()) : nullptr;
    glBindTexture(GL_TEXTURE_2D, texture ? texture->name() : 0);
}

void WindowWinGL::forgetBoundBitmap(Bitmap* bitmap)
{
    // A stale pointer could equal the address of a later bitmap, and bindBitmap would then skip
    // binding that one's texture.
    if (boundBitmap_ == bitmap)
        boundBitmap_ = nullptr;
}

} // namespace tesvara
