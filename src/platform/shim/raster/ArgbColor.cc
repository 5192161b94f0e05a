/*
 * Converts float colour components to packed 32-bit colours, clamping each one first.
 */
#include "platform/shim/raster/ArgbColor.h"

namespace tesvara::shim {

namespace {

uint32_t toChannel(float value)
{
    // Written so that NaN falls to 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Adding a half makes the truncating cast round to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint32_t>(value * 255.0f + 0.5f);
}

} // namespace

uint32_t makeArgb(float a, float r, float g, float b)
{
    return packArgb(toChannel(a), toChannel(r), toChannel(g), toChannel(b));
}

uint32_t makeArgbFromRgba(const float* rgba)
{
    return makeArgb(rgba[3], rgba[0], rgba[1], rgba[2]);
}

} // namespace tesvara::shim
