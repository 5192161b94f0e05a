#pragma once

#include <cstddef>
#include <cstdint>

namespace tesvara::shim {

// Resamples premultiplied B, G, R, A pixels by area averaging: every target
// pixel is the mean of the source area it covers, partly covered source
// pixels weighted by their share. Enlarging repeats pixels.
class AreaScaler {
public:
    // Strides are in bytes.
    static void scale(const uint8_t* source, int sourceWidth, int sourceHeight,
                      size_t sourceStride, uint8_t* target, int targetWidth, int targetHeight,
                      size_t targetStride);
};

} // namespace tesvara::shim
