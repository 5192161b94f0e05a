#pragma once

#include "platform/shim/d3d9/Direct3D9.h"
#include "platform/win/WindowWin.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace tesvara {

class BitmapTextureWinD3D;

// The Direct3D 9 back end: fixed-function drawing of premultiplied quads,
// collected in one dynamic vertex buffer and drawn in one call per run of
// quads that share a texture and state. Survives a lost device by resetting
// it; full screen in exclusive mode before Vista. Without a device (both
// creations failed) it draws, clears and presents nothing.
class WindowWinD3D : public WindowWin {
public:
    static constexpr int maxBatchVertices = 512;
    static constexpr shim::DWORD vertexFormat = shim::D3DFVF_XYZ | shim::D3DFVF_DIFFUSE | shim::D3DFVF_TEX1;

    struct Vertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24, "the vertex format's size");

    explicit WindowWinD3D(const boost::shared_ptr<Screen>& screen);
    ~WindowWinD3D() override;

    void fillCreateParams(CreateParams& params) override;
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
    void drawRect2D(float x0, float y0, float x1, float y1) override;
    void beginFrame() override;
    void endFrame() override;
    void loadMatrix() override;

    // Null while the window has no device.
    shim::IDirect3DDevice9* device() const { return device_.get(); }
    int batchVertexCount() const { return vertexCount_; }
    // The batch written so far; null while the buffer is not locked.
    const Vertex* batchVertices() const { return lockedVertices_; }
    Bitmap* boundBitmap() const { return boundBitmap_; }
    uint32_t currentColor() const { return currentColor_; }
    uint32_t clearColor() const { return clearColor_; }
    bool isWindowed() const { return windowed_; }
    bool isExclusive() const { return exclusive_; }

private:
    void createDevice(shim::HWND window);
    // After creation, and with `reset` when the device asked for a reset.
    void setUpDevice(bool reset);
    void flush();
    // Makes the bitmap the texture of the batch; false when nothing textured
    // can be drawn (null bitmap, no texture, no buffer to write to).
    bool bindBitmap(Bitmap* bitmap);
    // Six vertices of the quad: corners 0, 3, 2 and 1, 0, 2.
    void addQuad(const Quad& quad, const TexQuad& uv, const uint32_t colors[4]);
    // The bitmap's texture on this window, made on first use.
    BitmapTextureWinD3D* ensureTexture(Bitmap* bitmap);

    boost::intrusive_ptr<shim::IDirect3DDevice9> device_;
    boost::intrusive_ptr<shim::IDirect3DVertexBuffer9> vertexBuffer_;
    Vertex* lockedVertices_ = nullptr;
    int vertexCount_ = 0;
    Bitmap* boundBitmap_ = nullptr;
    uint32_t currentColor_ = 0xFFFFFFFFu;
    uint32_t clearColor_ = 0;
    bool windowed_ = false;
    bool exclusive_ = false;
};

// The Direct3D object kept by probeDirect3D (RenderMode.h); null when the
// probe failed or never ran.
shim::IDirect3D9* direct3D();
// Forgets the answer, so the next call probes again.
void resetDirect3DProbeForTesting();

} // namespace tesvara
