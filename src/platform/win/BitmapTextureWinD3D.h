#pragma once

#include "platform/shim/d3d9/Direct3D9.h"
#include "render/BitmapTexture.h"

#include <boost/intrusive_ptr.hpp>

namespace tesvara {

class WindowWinD3D;

// The Direct3D back end's texture of a bitmap: a managed power-of-two
// texture with the image at its top-left, uploaded at once and again on
// invalidate. Without a device or pixels, or when the device refuses, it has
// no texture and the bitmap draws untextured.
class BitmapTextureWinD3D : public BitmapTexture {
public:
    BitmapTextureWinD3D(WindowWinD3D* window, Bitmap* bitmap);
    ~BitmapTextureWinD3D() override;

    void invalidate() override;

    // Null when creation failed.
    shim::IDirect3DTexture9* texture() const { return texture_.get(); }
    int textureWidth() const { return textureWidth_; }
    int textureHeight() const { return textureHeight_; }

private:
    boost::intrusive_ptr<shim::IDirect3DTexture9> texture_;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
};

} // namespace tesvara
