#pragma once

#include "platform/shim/image/ImageReader.h"

namespace tesvara::shim {

// Our own reader of Windows bitmaps: core and info headers up to version 5,
// 1, 4 and 8 bits with a palette, 16 and 32 bits plain or with bit fields,
// 24 bits. Run-length and embedded JPEG or PNG compression are not read.
// Plain 32-bit pixels are opaque; an alpha mask makes them transparent
// unless every pixel's alpha is zero.
class BmpReader : public ImageReader {
public:
    bool readSize(const uint8_t* data, size_t size, int& width, int& height) const override;
    bool decode(const uint8_t* data, size_t size, int minWidth, int minHeight,
                DecodedImage& out) const override;

    // A device-independent bitmap as icons hold it: no file header, the
    // height counts the colour image and the 1-bit transparency mask below
    // it, and plain 32-bit pixels carry alpha.
    static bool readIconSize(const uint8_t* dib, size_t size, int& width, int& height);
    static bool decodeIcon(const uint8_t* dib, size_t size, DecodedImage& out);
};

} // namespace tesvara::shim
