/*
 * Renders through one rasteriser shared by the process into a frame in memory, which endFrame
 * copies to the window. WM_CREATE opens the frame and WM_DESTROY detaches and frees it; the
 * drawing calls belong between beginFrame and endFrame. Textured quads wait in vertexStream, so
 * calls that change blending, scissor, colour or matrix flush first, and waiting quads are drawn
 * with the state they were queued under.
 */
#include "platform/win/WindowPixo.h"

#include "platform/shim/msg/WindowPixels.h"
#include "platform/shim/raster/ArgbColor.h"
#include "platform/win/BitmapTexturePixo.h"
#include "render/Bitmap.h"
#include "stats/Stats.h"

#include <cstring>

namespace tesvara {

using namespace shim;

namespace {

// Stage-0 texture coordinates (two floats), then the position (three floats).
const uint8_t streamDefinition[16] = {0x00, 0x00, 0x00, 0x20, 0x05, 0x02, 0x00, 0x00,
                                      0x00, 0x03, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0xFF};

// Shared by all windows, so the statistics are told once per process.
bool rasterizerStarted = false;

void startRasterizer()
{
    if (rasterizerStarted)
        return;
    Stats::instance()->setSoftwareRendererStatus(1);
    rasterizerStarted = true;
}

} // namespace

Rasterizer& WindowPixo::rasterizer()
{
    // Never deleted, so a window destroyed late in process exit can still reach it.
    static Rasterizer* instance = new Rasterizer;
    return *instance;
}

WindowPixo::WindowPixo(const boost::shared_ptr<Screen>& monitor) : WindowWin(monitor)
{
    std::memset(vertexStream, 0, sizeof(vertexStream));
    startRasterizer();
}

WindowPixo::~WindowPixo()
{
    // Also covers a frame opened without a window, for which no WM_DESTROY arrives.
    releaseTextures();
}

const wchar_t* WindowPixo::className()
{
    return L"TesvaraPixoWindowClass";
}

void WindowPixo::openFrameBuffer(int frameWidth, int frameHeight)
{
    frameBuffer = FrameBuffer::open(frameWidth, frameHeight);
    Rasterizer& raster = rasterizer();
    if (!frameBuffer) {
        // Assigning frameBuffer has let go of this window's former frame, so the rasteriser must
        // not keep a pointer to its pixels.
        raster.setFrameBuffer(nullptr, 0, 0, 0);
        return;
    }
    raster.setViewport(0, 0, frameWidth, frameHeight);
    raster.setFrameBuffer(frameBuffer->pixels(), frameBuffer->pitch(), frameWidth, frameHeight);
    raster.setStreamDefinition(streamDefinition, sizeof(streamDefinition));
    raster.setStream(0, vertexStream, sizeof(vertexStream));
    // Another software window may have left blending on.
    raster.blendDisable();
    // Must agree with the call above: setBlendMode turns blending on only when this flag says it
    // is off.
    blendingEnabled = false;
    setBlendMode(blendPremultipliedOver);
    raster.setTextureFilter(0, FilterBilinear);
}

LRESULT WindowPixo::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        Rect rect = frame();
        openFrameBuffer(static_cast<int>(rect.width), static_cast<int>(rect.height));
    } else if (message == WM_DESTROY && frameBuffer) {
        // The order matters. Recorded draws are finished while their textures and the frame still
        // exist, then the textures go, and the rasteriser is detached before the pixels are freed.
        // Quads still waiting in the stream are dropped, since their texture is gone.
        rasterizer().endFrame();
        releaseTextures();
        currentTexture = nullptr;
        vertexCount = 0;
        rasterizer().setFrameBuffer(nullptr, 0, 0, 0);
        frameBuffer.reset();
    }
    return WindowWin::handleMessage(window, message, wParam, lParam);
}

void WindowPixo::applyViewport()
{
    // Half a pixel to the upper left, so texels meet pixel centres.
    const float shift = -0.5f / pixelsPerUnit();
    Matrix4 shifted = projection();
    shifted.translate(shift, shift, 0.0f);
    rasterizer().setProjectionTransformMatrix(shifted.m);
    rasterizer().setWorldTransformMatrix(nullptr);
}

// Counts vertices, four to a quad. With nothing waiting it costs only the test, so callers flush
// freely.
void WindowPixo::flush()
{
    if (vertexCount == 0)
        return;
    drawStream(vertexCount);
    vertexCount = 0;
}

void WindowPixo::drawStream(int count)
{
    rasterizer().drawPrimitiveStream(PrimitiveQuadList, count);
}

void WindowPixo::setBlendMode(int mode)
{
    flush();
    Rasterizer& raster = rasterizer();
    if (mode == blendReplace) {
        if (blendingEnabled)
            raster.blendDisable();
        blendingEnabled = false;
        return;
    }
    if (!blendingEnabled)
        raster.blendEnable();
    blendingEnabled = true;
    // Indexed by the mode, source factor first: row 3 adds source and destination, and row 1
    // expects colours already multiplied by their alpha.
    static const int factors[6][2] = {{BlendOne, BlendZero},         {BlendOne, BlendInvSrcAlpha},
                                      {BlendSrcAlpha, BlendInvSrcAlpha}, {BlendOne, BlendOne},
                                      {BlendInvDestAlpha, BlendZero}, {BlendZero, BlendSrcColor}};
    // Any other mode leaves blending on with the factors set before.
    if (mode < 1 || mode > 5)
        return;
    raster.setSrcBlend(factors[mode][0]);
    raster.setDestBlend(factors[mode][1]);
}

void WindowPixo::setScissor(float sx, float sy, float sw, float sh)
{
    flush();
    // Fractions are cut, not rounded: 10.9 becomes 10.
    rasterizer().setScissor(static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sw),
                            static_cast<int>(sh));
    rasterizer().scissorEnable();
}

void WindowPixo::clearScissor()
{
    flush();
    rasterizer().scissorDisable();
}

void WindowPixo::setAlpha(float a)
{
    flush();
    // The same value goes into all four channels because colours are premultiplied: with alpha()
    // at 0.5 and a at 0.5, each becomes 0.25.
    float v = alpha() * a;
    rasterizer().setDiffuse(makeArgb(v, v, v, v));
}

void WindowPixo::setColor(float r, float g, float b, float a)
{
    flush();
    float v = alpha() * a;
    // With alpha() at 1, the colour (1, 0.5, 0) at a = 0.5 is sent as (0.5, 0.25, 0) with alpha
    // 0.5.
    rasterizer().setDiffuse(makeArgb(v, v * r, v * g, v * b));
}

void WindowPixo::clear(float r, float g, float b, float a)
{
    rasterizer().clearViewport(ClearColor, makeArgb(a, r, g, b), 0.0f, 0);
}

BitmapTexturePixo* WindowPixo::ensureTexture(const BitmapRef& bitmap)
{
    if (!bitmap)
        return nullptr;
    // Tested before the pixels, so a bitmap that has its texture can be drawn without them. The
    // cast relies on the texture having been made by this back end.
    if (bitmap->texture())
        return static_cast<BitmapTexturePixo*>(bitmap->texture());
    if (!bitmap->pixels())
        return nullptr;
    BitmapTexturePixo* texture = new BitmapTexturePixo(this, bitmap.get());
    bitmap->setTexture(texture);
    return texture;
}

void WindowPixo::setStageTexture(BitmapTexturePixo* texture)
{
    rasterizer().setTexture(0, TextureArgb8888, texture->textureWidth(), texture->textureHeight(),
                            texture->texels());
}

void WindowPixo::drawBitmapColored(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad,
                                   const float colors[16])
{
    // Stream vertices carry no colour, so this quad cannot join the stream and is drawn at once,
    // after the waiting ones.
    flush();
    BitmapTexturePixo* texture = ensureTexture(bitmap);
    if (!texture)
        return;
    flushMatrix();
    TexQuad uv = normalizeTexQuad(*bitmap, texQuad);
    setStageTexture(texture);
    currentTexture = texture;
    Rasterizer& raster = rasterizer();
    raster.beginPrimitive(PrimitiveQuadList);
    for (int i = 0; i < 4; ++i) {
        const float* c = colors + 4 * i;
        // Each corner holds red, green, blue, alpha. All four are scaled by alpha(), but the
        // colours are not multiplied by the corner's own alpha, so they must come premultiplied.
        raster.setDiffuse(makeArgb(c[3] * alpha(), c[0] * alpha(), c[1] * alpha(), c[2] * alpha()));
        const float texCoord[2] = {uv.corners[i].x, uv.corners[i].y};
        raster.texCoord2fv(0, texCoord);
        const float corner[3] = {quad.corners[i].x, quad.corners[i].y, quad.corners[i].z};
        raster.vertex3fv(corner);
    }
    raster.endPrimitive();
}

void WindowPixo::drawBitmap(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad)
{
    BitmapTexturePixo* texture = ensureTexture(bitmap);
    if (!texture)
        return;
    // The stream holds 256 / 4 = 64 quads, and the 65th forces a draw. On a change of texture the
    // flush must come before setStageTexture, or the waiting quads would be drawn with the new
    // picture.
    if (texture != currentTexture || vertexCount + 4 > maxStreamVertices)
        flush();
    if (texture != currentTexture) {
        setStageTexture(texture);
        currentTexture = texture;
    }
    // Must come before the corners are added: loadMatrix flushes, and corners already in the
    // stream would be drawn under the old matrix.
    flushMatrix();
    TexQuad uv = normalizeTexQuad(*bitmap, texQuad);
    for (int i = 0; i < 4; ++i) {
        StreamVertex& v = vertexStream[vertexCount++];
        v.u = uv.corners[i].x;
        v.v = uv.corners[i].y;
        v.x = quad.corners[i].x;
        v.y = quad.corners[i].y;
        v.z = quad.corners[i].z;
    }
}

void WindowPixo::drawBitmap(const Quad& quad, const BitmapRef& bitmap)
{
    // Also keeps a null bitmap from reaching the width and height calls below.
    if (!ensureTexture(bitmap))
        return;
    TexQuad area;
    area.set(0.0f, 0.0f, bitmap->width(), bitmap->height());
    drawBitmap(quad, bitmap, area);
}

void WindowPixo::drawQuad(const Quad& quad)
{
    flush();
    flushMatrix();
    Rasterizer& raster = rasterizer();
    raster.setTexture(0, TextureNone, 0, 0, nullptr);
    // Makes the next drawBitmap put its texture back on the stage, even when it is the one used
    // before.
    currentTexture = nullptr;
    raster.beginPrimitive(PrimitiveQuadList);
    for (int i = 0; i < 4; ++i) {
        const float corner[3] = {quad.corners[i].x, quad.corners[i].y, quad.corners[i].z};
        raster.vertex3fv(corner);
    }
    raster.endPrimitive();
}

void WindowPixo::beginFrame()
{
    rasterizer().beginFrame();
}

void WindowPixo::endFrame()
{
    // Brings the last waiting quads into this frame before the rasteriser finishes it.
    flush();
    rasterizer().endFrame();
    // Copied only now, because the pixels are complete after the rasteriser's endFrame. Without a
    // paint context the picture simply stays in the frame buffer.
    if (frameBuffer && paintDC)
        blitPixels(paintDC, 0, 0, frameBuffer->width(), frameBuffer->height(), frameBuffer->pixels(),
                   frameBuffer->pitch());
}

void WindowPixo::loadMatrix()
{
    // Waiting quads were queued under the previous matrix and must be drawn before it is replaced.
    flush();
    rasterizer().setWorldTransformMatrix(topMatrix().m);
}

} // namespace tesvara
