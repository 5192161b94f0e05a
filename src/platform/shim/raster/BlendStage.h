#pragma once

// The last step of drawing: combining shaded source pixels with the frame.

#include <cstdint>

namespace tesvara::shim {

class BlendStage {
public:
    // Disabled blending replaces; otherwise dest = src · srcFactor +
    // dest · destFactor per channel (BlendFactor numbers), clamped to 255.
    BlendStage(bool enabled, int srcFactor, int destFactor);

    void apply(uint32_t* dest, const uint32_t* src, int count) const;

private:
    enum Kind { Replace, PremultipliedOver, StraightOver, Additive, InverseDestAlpha, Multiply, General };

    Kind kind_;
    int srcFactor_;
    int destFactor_;
};

} // namespace tesvara::shim
