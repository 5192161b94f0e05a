/*
 * Uploads a bitmap into a Direct3D texture. The constructor creates the texture when the bitmap is
 * loaded and has pixels, then calls invalidate for the first upload; later calls copy the current
 * pixels into the same texture. When creation is skipped or fails, texture_ stays null and
 * invalidate does nothing.
 */
#include "platform/win/BitmapTextureWinD3D.h"

#include "render/SoftwareRendering.h"
#include "platform/win/WindowWinD3D.h"
#include "render/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace tesvara {

using namespace shim;

BitmapTextureWinD3D::BitmapTextureWinD3D(WindowWinD3D* window_, Bitmap* bitmap_) : BitmapTexture(window_, bitmap_)
{
    IDirect3DDevice9* device = window_ ? window_->device() : nullptr;
    if (!device || !bitmap->pixels() || bitmap->state() != Bitmap::Loaded)
        return;
    textureWidth_ = static_cast<int>(nextPowerOfTwo(std::max<int64_t>(1, static_cast<int64_t>(bitmap->width()))));
    textureHeight_ = static_cast<int>(nextPowerOfTwo(std::max<int64_t>(1, static_cast<int64_t>(bitmap->height()))));
    IDirect3DTexture9* created = nullptr;
    // Direct3D keeps a system copy of a managed texture, so it outlives a device reset without a
    // new upload.
    if (device->CreateTexture(textureWidth_, textureHeight_, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &created,
                              nullptr) != D3D_OK || !created)
        return;
    // CreateTexture already counted a reference for the caller; false takes that one over, where
    // adding another would leak the texture.
    texture_.reset(created, false);
    invalidate();
}

BitmapTextureWinD3D::~BitmapTextureWinD3D() {}

void BitmapTextureWinD3D::invalidate()
{
    if (!texture_ || !bitmap->pixels())
        return;
    D3DLOCKED_RECT locked = {};
    if (texture_->LockRect(0, &locked, nullptr, 0) != D3D_OK)
        return;
    // The texture may be smaller than the bitmap claims when the bitmap grew
    // after it was made; never write or read past either.
    const int rowPixels = std::min({static_cast<int>(bitmap->width()), bitmap->stride(), textureWidth_});
    const int rows = std::min({static_cast<int>(bitmap->height()), bitmap->bufferRows(), textureHeight_});
    uint8_t* target = static_cast<uint8_t*>(locked.pBits);
    // Pitch counts bytes and stride counts pixels, and the two row lengths may differ, so rows are
    // copied one by one.
    for (int y = 0; y < rows; ++y)
        std::memcpy(target + static_cast<size_t>(y) * locked.Pitch,
                    bitmap->pixels() + static_cast<size_t>(y) * bitmap->stride(),
                    static_cast<size_t>(rowPixels) * 4);
    texture_->UnlockRect(0);
}

} // namespace tesvara
