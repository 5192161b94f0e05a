#pragma once

#include "platform/shim/image/ImageReader.h"

namespace tesvara::shim {

// JPEG through libjpeg-turbo, decoded scaled by eighths where that saves work; CMYK and YCCK converted here.
class JpegReader : public ImageReader {
public:
    bool readSize(const uint8_t* data, size_t size, int& width, int& height) const override;
    bool decode(const uint8_t* data, size_t size, int minWidth, int minHeight,
                DecodedImage& out) const override;
};

} // namespace tesvara::shim
