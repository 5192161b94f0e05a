#pragma once

// The last step of drawing: combining shaded source pixels with the frame.

#include "platform/shim/raster/SpanKernels.h"

#include <cstdint>

namespace tesvara::shim {

class BlendStage {
public:
    // Disabled blending replaces; otherwise dest = src · srcFactor +
    // dest · destFactor per channel (BlendFactor numbers), clamped to 255.
    // The commonest mode runs in the instructions of `simd`.
    BlendStage(bool enabled, int srcFactor, int destFactor, SimdLevel simd = SimdLevel::Scalar);

    void apply(uint32_t* dest, const uint32_t* src, int count) const;

private:
    enum Kind { Replace, PremultipliedOver, StraightOver, Additive, InverseDestAlpha, Multiply, General };

    Kind kind_;
    int srcFactor_;
    int destFactor_;
    SimdLevel simd_;
};

} // namespace tesvara::shim
