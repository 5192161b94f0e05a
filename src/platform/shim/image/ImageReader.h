#pragma once

#include "platform/shim/image/DecodedImage.h"

#include <cstddef>
#include <cstdint>

namespace tesvara::shim {

// The decoder of one encoded format. Readers keep no state and may run on
// any thread. They never read outside the given bytes; damaged data gives
// false (or, where the format's library recovers, a partly filled image).
class ImageReader {
public:
    virtual ~ImageReader() {}

    // The image's dimensions from its header, without decoding pixels.
    virtual bool readSize(const uint8_t* data, size_t size, int& width, int& height) const = 0;
    // Decodes into `out`. A reader that can decode scaled (JPEG) decodes at
    // the smallest size not below (minWidth, minHeight); the others decode
    // at full size. Memory is reserved only after the size cap allowed it.
    virtual bool decode(const uint8_t* data, size_t size, int minWidth, int minHeight,
                        DecodedImage& out) const = 0;
    // Decodes at full size straight into `target` (rows of `stride` bytes,
    // the image's own width and height), as decode would; a reader that
    // cannot answers false in `supported`.
    virtual bool decodeInto(const uint8_t*, size_t, uint8_t*, size_t, bool& supported) const
    {
        supported = false;
        return false;
    }

    // The reader of the format the data starts with, or null.
    static const ImageReader* find(const uint8_t* data, size_t size);
};

} // namespace tesvara::shim
