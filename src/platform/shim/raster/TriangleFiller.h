#pragma once

// Scan conversion and shading of one projected triangle (the rasteriser's
// inner loops). Positions are snapped to 1/256 pixel and edges evaluated in
// exact integer arithmetic, so the top-left rule holds on shared edges.

#include "platform/shim/raster/BlendStage.h"
#include "platform/shim/raster/SpanKernels.h"

#include <cstdint>

namespace tesvara::shim {

// A corner after projection: position in frame pixels (pixel centres on whole
// numbers), 1/w, and the attributes divided by w. Texture coordinates are in
// texels, shifted so that texel (i, j) has its centre at (i, j).
struct ScreenVertex {
    double x, y;
    double invW;
    double sOverW, tOverW;
    double colorOverW[4]; // a, r, g, b in 0..255
};

struct FillState {
    uint32_t* pixels = nullptr;
    int pitchWords = 0;
    // Pixels drawn: clipX0 <= x < clipX1, clipY0 <= y < clipY1.
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    // Null for untextured drawing.
    const uint32_t* texels = nullptr;
    int textureWidth = 0, textureHeight = 0;
    bool bilinear = false;
    // Colour interpolated from the corners, or the constant diffuse.
    bool gouraud = false;
    uint32_t diffuse = 0xFFFFFFFF;
    // The instructions of the span kernels.
    SimdLevel simd = SimdLevel::Scalar;
};

class TriangleFiller {
public:
    TriangleFiller(const FillState& state, const BlendStage& blend);

    void fill(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

    // Attribute values at the start of a span and their steps per pixel.
    struct Span {
        float invW, invWStep;
        float s, sStep, t, tStep;
        float color[4], colorStep[4];
    };
    using ShadeFunction = void (*)(const FillState&, const Span&, int first, int count,
                                   uint32_t* out);

private:
    const FillState& state_;
    const BlendStage& blend_;
    ShadeFunction shade_;
};

} // namespace tesvara::shim
