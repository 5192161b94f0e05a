#pragma once

// The per-pixel loops that take most of a frame of pictures (texel
// addresses, bilinear sampling, blending over), in the widest instructions
// the CPU has, chosen while the program runs. Every level gives the same
// bits; Scalar is the plain form the others are checked against.

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tesvara::shim {

enum class SimdLevel { Scalar, Sse41, Avx2 };

// The widest level this CPU runs.
SimdLevel bestSimdLevel();
bool simdLevelSupported(SimdLevel level);
const char* simdLevelName(SimdLevel level);

struct TextureView {
    const uint32_t* texels = nullptr; // rows of `width` words, top row first
    int width = 0, height = 0;
};

// Rounded to nearest even, as the vector conversions round; in one
// instruction where the library call would cost more than the rest of a
// pixel.
inline int roundToInt(float value)
{
#if defined(__SSE2__)
    return _mm_cvt_ss2si(_mm_set_ss(value));
#else
    return static_cast<int>(std::lrint(value));
#endif
}

// A texel-space coordinate in 1/256 texel, rounded to nearest. Clamping
// first keeps NaN and far-away values from overflowing the conversion; the
// texel address is clamped to the edge anyway.
inline int toFixed8(float value, float limit)
{
    value = value > -2.0f ? value : -2.0f;
    value = value < limit ? value : limit;
    return roundToInt(value * 256.0f);
}

inline int clampIndex(int i, int size)
{
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// Perspective-correct texel coordinates of pixels first..first+count-1 of a
// span, in 1/256 texel rounded to nearest: s = (s0 + i·sStep) / (invW0 +
// i·invWStep), t likewise, each first clamped to -2..the texture side (NaN
// to -2). `sf` and `tf` have room for count rounded up to 8.
struct SpanPlanes {
    float invW, invWStep;
    float s, sStep, t, tStep;
};
void texelCoordinatesSpan(SimdLevel level, const SpanPlanes& planes, const TextureView& texture,
                          int first, int count, int32_t* sf, int32_t* tf);

// Bilinear samples at (sf[i], tf[i]) in 1/256 texel, texel (x, y) centred
// on (256x, 256y), the four texels' addresses clamped to the edge; each
// multiplied channel by channel by `tint` unless that is 0xFFFFFFFF.
void sampleBilinearSpan(SimdLevel level, const TextureView& texture, const int32_t* sf,
                        const int32_t* tf, int count, uint32_t tint, uint32_t* out);

// Premultiplied over: dest = src + dest·(255 - src alpha)/255 per channel,
// rounded as mul255 and saturated.
void blendOverSpan(SimdLevel level, uint32_t* dest, const uint32_t* src, int count);

} // namespace tesvara::shim
