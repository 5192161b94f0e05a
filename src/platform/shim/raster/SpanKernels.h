#pragma once

// The per-pixel loops that take most of a frame of pictures (texel
// addresses, bilinear sampling, blending over), in the widest instructions
// the CPU has, chosen while the program runs. Every level gives the same
// bits; Scalar is the plain form the others are checked against.

#include <cstdint>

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
