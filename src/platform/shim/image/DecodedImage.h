#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesvara::shim {

// The largest image any decode may reserve memory for: at most `maxSide`
// pixels per side and `maxPixels` in all. Checked against header dimensions
// before pixel memory is reserved. 16,384 per side and 64 million pixels
// unless set otherwise. Any thread; set at start-up.
void setImageSizeCap(int maxSide, int64_t maxPixels);
bool imageSizeCapAllows(int64_t width, int64_t height);
int64_t imageSizeCapPixels();

// Premultiplied pixels, bytes B, G, R, A, rows top to bottom without padding.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    // Reserves zeroed (transparent) pixels; false when the size is empty or
    // over the cap.
    bool allocate(int64_t width, int64_t height);
    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width * 4; }
    const uint8_t* row(int y) const
    {
        return pixels.data() + static_cast<size_t>(y) * width * 4;
    }
};

// Premultiplies one straight-alpha channel value, rounding to nearest.
inline uint8_t premultiplyChannel(unsigned value, unsigned alpha)
{
    return static_cast<uint8_t>((value * alpha + 127) / 255);
}

// Writes a straight-alpha colour as a premultiplied B, G, R, A pixel.
inline void storePremultiplied(uint8_t* pixel, unsigned red, unsigned green, unsigned blue,
                               unsigned alpha)
{
    pixel[0] = premultiplyChannel(blue, alpha);
    pixel[1] = premultiplyChannel(green, alpha);
    pixel[2] = premultiplyChannel(red, alpha);
    pixel[3] = static_cast<uint8_t>(alpha);
}

} // namespace tesvara::shim
