/*
 * Gives the software rasteriser power-of-two texels for a bitmap. The constructor and invalidate
 * call copyPixels, which chooses between a padded copy and the bitmap's own buffer; an empty
 * padded_ stands for the second, and texels follows that choice. invalidate and the destructor
 * finish the recorded draws first, since those may still read from padded_.
 */
#include "platform/win/BitmapTexturePixo.h"

#include "platform/win/WindowPixo.h"

#include "render/Bitmap.h"
#include "render/SoftwareRendering.h"

#include <algorithm>
#include <cstring>

namespace tesvara {

int textureSide(float side)
{
    // The fraction is dropped and 0 becomes 1, so normalizeTexQuad does not divide by zero; 300
    // gives 512.
    return static_cast<int>(nextPowerOfTwo(std::max<int64_t>(1, static_cast<int64_t>(side))));
}

TexQuad normalizeTexQuad(const Bitmap& bitmap, const TexQuad& texQuad)
{
    const float textureWidth = static_cast<float>(textureSide(bitmap.width()));
    const float textureHeight = static_cast<float>(textureSide(bitmap.height()));
    TexQuad result;
    for (int i = 0; i < 4; ++i) {
        // For a 300 by 200 bitmap the texture is 512 by 256, so the corner (300, 200) becomes
        // about (0.586, 0.781).
        result.corners[i].x = texQuad.corners[i].x / textureWidth;
        result.corners[i].y = texQuad.corners[i].y / textureHeight;
    }
    return result;
}

BitmapTexturePixo::BitmapTexturePixo(Window* window_, Bitmap* bitmap_)
    : BitmapTexture(window_, bitmap_),
      textureWidth_(textureSide(bitmap_->width())),
      textureHeight_(textureSide(bitmap_->height()))
{
    // No recorded draw can read a texture not made yet.
    copyPixels();
}

BitmapTexturePixo::~BitmapTexturePixo()
{
    WindowPixo::rasterizer().finish();
}

void BitmapTexturePixo::invalidate()
{
    WindowPixo::rasterizer().finish();
    copyPixels();
}

void BitmapTexturePixo::copyPixels()
{
    if (!bitmap->pixels()) {
        padded_.clear();
        return;
    }
    // The stride must match exactly, because texels promises rows of textureWidth_ words; extra
    // rows do no harm.
    if (bitmap->stride() == textureWidth_ && bitmap->bufferRows() >= textureHeight_) {
        padded_.clear();
        return;
    }
    // The zero fill leaves the texels outside the image transparent.
    padded_.assign(static_cast<size_t>(textureWidth_) * textureHeight_, 0u);
    const int rowPixels = std::min(textureWidth_, std::min(bitmap->stride(), static_cast<int>(bitmap->width())));
    const int rows = std::min(textureHeight_, std::min(bitmap->bufferRows(), static_cast<int>(bitmap->height())));
    for (int y = 0; y < rows; ++y)
        std::memcpy(&padded_[static_cast<size_t>(y) * textureWidth_],
                    bitmap->pixels() + static_cast<size_t>(y) * bitmap->stride(),
                    static_cast<size_t>(rowPixels) * sizeof(uint32_t));
}

const uint32_t* BitmapTexturePixo::texels() const
{
    if (!bitmap->pixels())
        return nullptr;
    return padded_.empty() ? bitmap->pixels() : padded_.data();
}

} // namespace tesvara
