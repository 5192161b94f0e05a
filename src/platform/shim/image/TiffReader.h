#pragma once

#include "platform/shim/image/ImageReader.h"

namespace tesvara::shim {

// TIFF through libtiff: the first directory.
class TiffReader : public ImageReader {
public:
    bool readSize(const uint8_t* data, size_t size, int& width, int& height) const override;
    bool decode(const uint8_t* data, size_t size, int minWidth, int minHeight,
                DecodedImage& out) const override;
};

} // namespace tesvara::shim
