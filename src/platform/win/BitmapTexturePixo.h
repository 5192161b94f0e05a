#pragma once

#include "render/BitmapTexture.h"
#include "render/Geometry.h"

#include <cstdint>
#include <vector>

namespace tesvara {

// The software back end's texture of a bitmap. The rasteriser reads the
// bitmap's own pixels when their buffer already has the power-of-two size of
// the texture. A bitmap allocated before software rendering started has a
// smaller buffer: it is given to the rasteriser as a padded copy, so nothing
// reads past the buffer.
class BitmapTexturePixo : public BitmapTexture {
public:
    BitmapTexturePixo(Window* window, Bitmap* bitmap);
    // Finishes the draws the rasteriser has recorded, which may read it.
    ~BitmapTexturePixo() override;

    // Refreshes the padded copy; a texture over the bitmap's own buffer has
    // nothing to do. Recorded draws are finished first, with the old copy.
    void invalidate() override;
    size_t byteSize() const override { return padded_.size() * sizeof(uint32_t); }

    // The power-of-two size the rasteriser is given.
    int textureWidth() const { return textureWidth_; }
    int textureHeight() const { return textureHeight_; }
    // Rows of textureWidth() words; null when the bitmap has no pixels.
    const uint32_t* texels() const;
    bool isPaddedCopy() const { return !padded_.empty(); }

private:
    // Makes or drops the padded copy.
    void copyPixels();

    int textureWidth_;
    int textureHeight_;
    std::vector<uint32_t> padded_;
};

// The power-of-two side of the texture of a bitmap side (at least 1).
int textureSide(float side);

// Texture coordinates of an area given in bitmap pixels: divided by the
// power-of-two texture size of the bitmap.
TexQuad normalizeTexQuad(const Bitmap& bitmap, const TexQuad& texQuad);

} // namespace tesvara
