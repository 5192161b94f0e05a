#pragma once

#include "platform/shim/image/ImageReader.h"

namespace tesvara::shim {

// WebP through libwebp: still images (an animation gives false).
class WebpReader : public ImageReader {
public:
    bool readSize(const uint8_t* data, size_t size, int& width, int& height) const override;
    bool decode(const uint8_t* data, size_t size, int minWidth, int minHeight,
                DecodedImage& out) const override;
};

} // namespace tesvara::shim
