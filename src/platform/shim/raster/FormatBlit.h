#pragma once

// Copies of a rectangle of 32-bit ARGB pixels (memory order blue, green, red,
// alpha) into a surface of another layout: the copy a presenter makes from
// the rasteriser's frame into a display surface.

#include <cstdint>

namespace tesvara::shim {

// Into 32-bit pixels of the same layout.
void blitArgb8888ToArgb8888(void* destination, int destX, int destY, int destPitch, const void* source,
                            int sourceX, int sourceY, int width, int height, int sourcePitch);
// Into packed 24-bit pixels (blue, green, red), alpha dropped.
void blitArgb8888ToRgb888(void* destination, int destX, int destY, int destPitch, const void* source,
                          int sourceX, int sourceY, int width, int height, int sourcePitch);

} // namespace tesvara::shim
