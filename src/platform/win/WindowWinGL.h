#pragma once

#include "platform/win/OpenGLContext.h"
#include "platform/win/WindowWin.h"

namespace tesvara {

class BitmapTextureWinGL;

// The viewer window drawn with OpenGL 1.x client arrays, with ARB programs
// and framebuffer objects for the effects. The context lives from
// WM_CREATE to WM_DESTROY and is current only inside a painted frame, at
// set-up and teardown, while the viewport is applied and while a texture is
// uploaded or deleted outside a frame.
class WindowWinGL : public WindowWin, public OpenGLContext {
public:
    explicit WindowWinGL(const boost::shared_ptr<Screen>& screen);
    ~WindowWinGL() override;

    void fillWindowClass(shim::WNDCLASSEXW& windowClass) override;
    void fillCreateParams(CreateParams& params) override;
    const wchar_t* className() override;
    shim::LRESULT handleMessage(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                shim::LPARAM lParam) override;
    void applyViewport() override;
    void makeCurrent() override;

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
    bool supportsProgramProfile(const GpuProgramDefinition& definition) override;
    GpuProgram* createGpuProgram(const GpuProgramDefinition& definition) override;
    RenderBuffer* createRenderBuffer(int width, int height, bool multisample) override;
    void drawRect2D(float x0, float y0, float x1, float y1) override;
    void beginFrame() override;
    void endFrame() override;
    void loadMatrix() override;

    // The bitmap whose texture is bound, or null.
    Bitmap* boundBitmap() const { return boundBitmap_; }
    // Times a texture was bound for a bitmap draw.
    int textureBindCountForTesting() const { return textureBinds_; }

    // For the textures: after an upload, binds again the texture that
    // boundBitmap records (or none); a deleted bitmap's texture is no longer
    // bound.
    void restoreBoundTexture();
    void forgetBoundBitmap(Bitmap* bitmap);

private:
    void setUpContext(shim::HWND window);
    void tearDownContext(shim::HWND window);
    // Binds the bitmap's texture, made on first use; false when it has none.
    bool bindBitmap(const BitmapRef& bitmap);
    void unbindBitmap();
    // Draws the four corners with the arrays set up.
    void drawCorners(const Quad& quad);

    Bitmap* boundBitmap_ = nullptr;
    int textureBinds_ = 0;
};

} // namespace tesvara
