#pragma once

#include "platform/shim/image/ImageReader.h"

namespace tesvara::shim {

// Our own reader of icon and cursor files: the largest image of the
// directory (the deepest colour among equals), stored as a bitmap or as PNG.
class IcoReader : public ImageReader {
public:
    bool readSize(const uint8_t* data, size_t size, int& width, int& height) const override;
    bool decode(const uint8_t* data, size_t size, int minWidth, int minHeight,
                DecodedImage& out) const override;
};

} // namespace tesvara::shim
