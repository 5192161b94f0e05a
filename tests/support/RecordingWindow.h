#pragma once

// A window back end for tests that draws nothing and records every call of
// the drawing interface, with the colour and model-view matrix in effect.
//
//   tesvara::test::RecordingWindow window(200, 100);   // shown: viewport set
//   window.setRootLayer(&root);
//   window.renderFrame();
//   window.calls                                      // what was drawn

#include "render/BitmapTexture.h"
#include "render/Window.h"

#include <string>
#include <vector>

namespace tesvara::test {

struct DrawCall {
    enum Op {
        beginFrame,
        endFrame,
        loadMatrix,
        setBlendMode,
        setScissor,
        clearScissor,
        setAlpha,
        setColor,
        clear,
        drawRenderBuffer,
        drawBitmapColored,
        drawBitmap,      // with a TexQuad
        drawWholeBitmap, // without one: the texture's full corners
        drawQuad,
        drawRect2D,
    };

    Op op = beginFrame;
    // Arguments other than geometry: the mode, scissor rectangle, alpha,
    // colour, clear colour, the 16 corner colours (already multiplied by the
    // accumulated alpha), the drawRect2D corners.
    std::vector<float> values;
    Quad quad;
    TexQuad texQuad;
    Bitmap* bitmap = nullptr;
    // The back end's current colour at a drawing call.
    float color[4] = {0, 0, 0, 0};
    // The model-view matrix in the back end: the matrix loaded by a
    // loadMatrix call, the one in effect at a drawing call.
    Matrix4 matrix;

    std::string describe() const;
};

// (x, y, width, height) of an axis-aligned quad made by Quad::fromRect.
inline Rect rectOfQuad(const Quad& quad)
{
    return Rect(quad.corners[3].x, quad.corners[3].y, quad.corners[1].x - quad.corners[3].x,
                quad.corners[1].y - quad.corners[3].y);
}

// The test texture: counts its uploads.
class RecordingTexture : public BitmapTexture {
public:
    RecordingTexture(Window* window, Bitmap* bitmap);
    ~RecordingTexture() override;
    void invalidate() override { ++invalidations; }

    int invalidations = 0;
    // Textures alive in the process.
    static int liveCount;
};

class RecordingWindow : public Window {
public:
    // A window shown with a client area of that size (setViewport and
    // resetInput have run), or, with a zero size, one not yet shown.
    explicit RecordingWindow(int width = 0, int height = 0);
    // Releases the textures, as a back end does before its context goes,
    // unless told not to.
    ~RecordingWindow() override;
    bool releasesTexturesOnDestruction = true;

    // Calls recorded so far; clearCalls forgets them.
    std::vector<DrawCall> calls;
    void clearCalls() { calls.clear(); }
    // The recorded calls of one kind.
    std::vector<DrawCall> callsOf(DrawCall::Op op) const;
    // The operations in order, as text: "beginFrame loadMatrix drawQuad ...".
    std::string sequence() const;

    int width = 0;
    int height = 0;
    bool visible = false;
    bool closed = false;

    void close() override;
    void show() override;
    void hide() override;
    bool isVisible() override { return visible; }
    bool isShown() override { return visible; }
    Rect frame() override;
    void setBlendMode(int mode) override;
    void setScissor(float x, float y, float width, float height) override;
    void clearScissor() override;
    void setAlpha(float a) override;
    void setColor(float r, float g, float b, float a) override;
    void clear(float r, float g, float b, float a) override;
    void drawRenderBuffer(const Quad& quad, RenderBuffer* buffer) override;
    void drawBitmapColored(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad,
                           const float colors[16]) override;
    void drawBitmap(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad) override;
    void drawBitmap(const Quad& quad, const BitmapRef& bitmap) override;
    void drawQuad(const Quad& quad) override;
    void drawRect2D(float x0, float y0, float x1, float y1) override;
    void beginFrame() override;
    void endFrame() override;
    void loadMatrix() override;

private:
    // The bitmap's texture, made on its first draw when it is loaded; false
    // when it has none.
    bool bindBitmap(Bitmap* bitmap);
    DrawCall& record(DrawCall::Op op);
    DrawCall& recordDraw(DrawCall::Op op);

    float color_[4] = {1, 1, 1, 1};
    Matrix4 loaded_;
};

} // namespace tesvara::test
