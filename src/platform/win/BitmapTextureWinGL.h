#pragma once

#include "render/BitmapTexture.h"
#include "render/Geometry.h"

namespace tesvara {

class WindowWinGL;

// The OpenGL texture of a bitmap on one window: power-of-two sized, the
// image at its top-left corner. Made with the window's context current.
class BitmapTextureWinGL : public BitmapTexture {
public:
    BitmapTextureWinGL(WindowWinGL* window, Bitmap* bitmap);
    // Deletes the texture in its window's context, making that current for
    // the call when another (or none) is.
    ~BitmapTextureWinGL() override;

    // Uploads the bitmap's pixels again, in the window's context.
    void invalidate() override;

    unsigned name() const { return name_; }
    // The image area in texture pixels: (0, 0) to (width, height).
    const TexQuad& imageArea() const { return imageArea_; }

private:
    // Uploads the bitmap's rows into the texture, which is bound.
    void upload();

    WindowWinGL* owner_;
    unsigned name_ = 0;
    TexQuad imageArea_;
};

} // namespace tesvara
