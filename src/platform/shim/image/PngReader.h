#pragma once

#include "platform/shim/image/ImageReader.h"

namespace tesvara::shim {

// PNG through libpng's simplified reader: first image, gamma to sRGB, 8 bits.
class PngReader : public ImageReader {
public:
    bool readSize(const uint8_t* data, size_t size, int& width, int& height) const override;
    bool decode(const uint8_t* data, size_t size, int minWidth, int minHeight,
                DecodedImage& out) const override;
    bool decodeInto(const uint8_t* data, size_t size, uint8_t* target, size_t stride,
                    bool& supported) const override;
};

} // namespace tesvara::shim
