#pragma once

// 32-bit colours of the software rasteriser: 0xAARRGGBB in one word (bytes
// B, G, R, A in memory), colour premultiplied by alpha. Frame buffers,
// textures and the diffuse colour all use this form.

#include <cstdint>

namespace tesvara::shim {

inline uint32_t argbAlpha(uint32_t c) { return c >> 24; }
inline uint32_t argbRed(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t argbGreen(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t argbBlue(uint32_t c) { return c & 0xFF; }

inline uint32_t packArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// a·b/255 rounded to nearest, exact for every a, b in 0..255.
inline uint32_t mul255(uint32_t a, uint32_t b)
{
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Every channel of c times f/255 (f in 0..255), rounded as mul255. Two
// channels share each multiply: 16-bit lanes leave room for 255·255 + 383.
inline uint32_t scaleArgb(uint32_t c, uint32_t f)
{
    uint32_t rb = (c & 0x00FF00FF) * f + 0x00800080;
    uint32_t ag = ((c >> 8) & 0x00FF00FF) * f + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    ag = ((ag + ((ag >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    return rb | ag << 8;
}

// Channel-wise sum clamped at 255.
inline uint32_t addArgbSaturated(uint32_t x, uint32_t y)
{
    uint32_t rb = (x & 0x00FF00FF) + (y & 0x00FF00FF);
    uint32_t ag = ((x >> 8) & 0x00FF00FF) + ((y >> 8) & 0x00FF00FF);
    uint32_t rbCarry = rb & 0x01000100;
    uint32_t agCarry = ag & 0x01000100;
    rb = (rb | (rbCarry - (rbCarry >> 8))) & 0x00FF00FF;
    ag = (ag | (agCarry - (agCarry >> 8))) & 0x00FF00FF;
    return rb | ag << 8;
}

// Channel-wise product x·y/255 (a modulated texel, a multiplied pixel).
inline uint32_t modulateArgb(uint32_t x, uint32_t y)
{
    return packArgb(mul255(argbAlpha(x), argbAlpha(y)), mul255(argbRed(x), argbRed(y)),
                    mul255(argbGreen(x), argbGreen(y)), mul255(argbBlue(x), argbBlue(y)));
}

// The colour of four components in 0..1 (clamped), each rounded to the
// nearest of 256 steps.
uint32_t makeArgb(float a, float r, float g, float b);

// The same from an array ordered r, g, b, a (a corner of a colour table).
uint32_t makeArgbFromRgba(const float* rgba);

} // namespace tesvara::shim
