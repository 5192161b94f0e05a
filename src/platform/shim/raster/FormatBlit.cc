/*
 * Copies a pixel rectangle row by row between two surfaces that each have their own origin and
 * pitch. The two blits share the row address helpers and do no clipping, so the caller must pass a
 * rectangle that lies inside both surfaces.
 */
#include "platform/shim/raster/FormatBlit.h"

#include <cstddef>
#include <cstring>

namespace tesvara::shim {

namespace {

const uint8_t* sourceRow(const void* source, int sourceX, int sourceY, int sourcePitch, int row)
{
    // Widened before the multiplication, so that row times pitch is not computed in int.
    return static_cast<const uint8_t*>(source) + static_cast<ptrdiff_t>(sourceY + row) * sourcePitch
        + static_cast<ptrdiff_t>(sourceX) * 4;
}

uint8_t* destinationRow(void* destination, int destX, int destY, int destPitch, int row, int bytesPerPixel)
{
    return static_cast<uint8_t*>(destination) + static_cast<ptrdiff_t>(destY + row) * destPitch
        + static_cast<ptrdiff_t>(destX) * bytesPerPixel;
}

} // namespace

void blitArgb8888ToArgb8888(void* destination, int destX, int destY, int destPitch, const void* source,
                            int sourceX, int sourceY, int width, int height, int sourcePitch)
{
    // A negative width would become a huge size_t in the memcpy.
    if (width <= 0 || height <= 0)
        return;
    for (int row = 0; row < height; ++row)
        std::memcpy(destinationRow(destination, destX, destY, destPitch, row, 4),
                    sourceRow(source, sourceX, sourceY, sourcePitch, row), static_cast<size_t>(width) * 4);
}

void blitArgb8888ToRgb888(void* destination, int destX, int destY, int destPitch, const void* source,
                          int sourceX, int sourceY, int width, int height, int sourcePitch)
{
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = sourceRow(source, sourceX, sourceY, sourcePitch, row);
        uint8_t* to = destinationRow(destination, destX, destY, destPitch, row, 3);
        for (int col = 0; col < width; ++col, from += 4, to += 3) {
            // Pixel 2 of a row goes from bytes 8 to 10 into bytes 6 to 8.
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}

} // namespace tesvara::shim
