#pragma once

// How much of a picture shows a colour: for tests that look for their
// fixtures' solid pictures in what the viewer drew.

#include "platform/shim/raster/FrameBuffer.h"
#include "support/TestImages.h"

#include <cstdlib>

namespace tesvara::test {

// How many pixels of the picture are close to the colour (each component
// within 40).
inline int pixelsNear(const shim::FrameBuffer& frame, const Rgba& colour)
{
    int count = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const uint32_t pixel = frame.pixel(x, y);
            const int red = (pixel >> 16) & 0xFF;
            const int green = (pixel >> 8) & 0xFF;
            const int blue = pixel & 0xFF;
            if (std::abs(red - colour.r) < 40 && std::abs(green - colour.g) < 40 && std::abs(blue - colour.b) < 40)
                ++count;
        }
    }
    return count;
}

} // namespace tesvara::test
