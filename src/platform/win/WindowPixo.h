#pragma once

#include "platform/shim/raster/FrameBuffer.h"
#include "platform/shim/raster/Rasterizer.h"
#include "platform/win/WindowWin.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace tesvara {

class BitmapTexturePixo;

// The software back end: draws with the software rasteriser into a frame in
// memory and blits it to the window at the end of each frame. Textured quads
// of one bitmap are collected in a vertex stream and drawn in one call. The
// rasteriser records a frame's draws and draws them all at endFrame; a
// texture drawn in the frame has the recorded draws finished before it
// changes or goes.
class WindowPixo : public WindowWin {
public:
    static constexpr int maxStreamVertices = 256;

    struct StreamVertex {
        float u, v, x, y, z;
    };

    // The window's frame, from WM_CREATE to WM_DESTROY.
    boost::shared_ptr<shim::FrameBuffer> frameBuffer;
    StreamVertex vertexStream[maxStreamVertices];
    // The texture on stage 0, or null.
    BitmapTexturePixo* currentTexture = nullptr;
    int vertexCount = 0;
    bool blendingEnabled = false;

    explicit WindowPixo(const boost::shared_ptr<Screen>& screen);
    ~WindowPixo() override;

    // The rasteriser is one per process, like the state of a graphics library:
    // it belongs to whichever software window is drawing.
    static shim::Rasterizer& rasterizer();

    const wchar_t* className() override;
    shim::LRESULT handleMessage(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                shim::LPARAM lParam) override;
    void applyViewport() override;

    void setBlendMode(int mode) override;
    void setScissor(float x, float y, float width, float height) override;
    void clearScissor() override;
    void setAlpha(float a) override;
    void setColor(float r, float g, float b, float a) override;
    void clear(float r, float g, float b, float a) override;
    void drawBitmapColored(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad,
                           const float colors[16]) override;
    void drawBitmap(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad) override;
    void drawBitmap(const Quad& quad, const BitmapRef& bitmap) override;
    void drawQuad(const Quad& quad) override;
    void beginFrame() override;
    void endFrame() override;
    void loadMatrix() override;

    // Makes the frame the rasteriser draws into and sets the drawing state
    // up for it. Also the way to draw without a window.
    void openFrameBuffer(int width, int height);

protected:
    // Draws the pending stream.
    void flush();
    // The one stream draw call.
    virtual void drawStream(int count);

private:
    // The bitmap's texture on this window, made on first use; null without
    // pixels.
    BitmapTexturePixo* ensureTexture(const BitmapRef& bitmap);
    void setStageTexture(BitmapTexturePixo* texture);
};

} // namespace tesvara
