/*
 * Rasterises triangles into a pixel buffer, row by row. The constructor picks one shading function
 * for the texture and colour mode, so the choice isn't repeated per pixel. For each triangle, fill
 * snaps the corners to a sub-pixel grid, solves the three edges in integers for the covered
 * columns of a row, and sets up attributes that are linear on screen. Each row's span is then
 * shaded in short chunks into a local buffer, and each chunk is handed to the blend stage before
 * the next is shaded.
 */
#include "platform/shim/raster/TriangleFiller.h"

#include "platform/shim/raster/ArgbColor.h"
#include "platform/shim/raster/SpanKernels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tesvara::shim {

namespace {

// These modes are template arguments of shadeSpan, so unused work drops out when each variant is
// compiled.
enum TextureMode { NoTexture, NearestTexture, BilinearTexture };
enum ColorMode { ConstantColor, WhiteColor, GouraudColor };

// Sub-pixel steps per pixel of snapped positions.
constexpr int64_t subpixels = 256;
// Pixels shaded before each blend: keeps the source run in L1.
constexpr int chunkPixels = 64;

int64_t floorDiv(int64_t a, int64_t b) // b > 0
{
    // Division truncates toward zero, which is one too high for negative quotients with a
    // remainder: -5 / 4 gives -1, and the floor is -2.
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t ceilDiv(int64_t a, int64_t b) // b > 0
{
    // Rounds up by flooring the negated value: 5 over 4 becomes -floorDiv(-5, 4) = 2.
    return -floorDiv(-a, b);
}

__attribute__((always_inline)) inline uint32_t sampleNearest(const FillState& st, int sf, int tf)
{
    // Adding half a texel picks the nearest centre: 383 gives texel 1, 384 gives texel 2.
    int x = (sf + 128) >> 8;
    int y = (tf + 128) >> 8;
    x = clampIndex(x, st.textureWidth);
    y = clampIndex(y, st.textureHeight);
    return st.texels[static_cast<size_t>(y) * st.textureWidth + x];
}

inline uint32_t colorChannel(float valueOverW, float w)
{
    float v = valueOverW * w;
    // Written so that NaN fails the comparison and becomes 0; the order of the operands matters.
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<uint32_t>(roundToInt(v));
}

// Shades count pixels, at most chunkPixels, starting first pixels into the span. Without Gouraud
// colour the coordinates come from the vector kernels; with it they are computed here, since the
// colours need the same per-pixel w.
template <TextureMode T, ColorMode C>
void shadeSpan(const FillState& st, const TriangleFiller::Span& sp, int first, int count,
               uint32_t* out)
{
    // chunkPixels is a multiple of 8, so the kernels' whole-vector writes stay inside these
    // arrays.
    alignas(32) int32_t sf[chunkPixels], tf[chunkPixels];
    const TextureView texture{st.texels, st.textureWidth, st.textureHeight};
    if constexpr (T != NoTexture && C != GouraudColor) {
        const SpanPlanes planes{sp.invW, sp.invWStep, sp.s, sp.sStep, sp.t, sp.tStep};
        texelCoordinatesSpan(st.simd, planes, texture, first, count, sf, tf);
        if constexpr (T == BilinearTexture) {
            // The sampler applies a constant colour itself as its tint, so this route needs no
            // loop of its own.
            sampleBilinearSpan(st.simd, texture, sf, tf, count,
                               C == WhiteColor ? 0xFFFFFFFF : st.diffuse, out);
            return;
        }
    }
    uint32_t colors[chunkPixels];
    if constexpr (T == BilinearTexture && C == GouraudColor) {
        // Filled below; set first so that no compiler doubts it.
        std::fill_n(sf, chunkPixels, 0);
        std::fill_n(tf, chunkPixels, 0);
    }
    for (int k = 0; k < count; ++k) {
        uint32_t color = st.diffuse;
        if constexpr (C == GouraudColor) {
            const float i = static_cast<float>(first + k);
            const float w = 1.0f / (sp.invW + i * sp.invWStep);
            color = packArgb(colorChannel(sp.color[0] + i * sp.colorStep[0], w),
                             colorChannel(sp.color[1] + i * sp.colorStep[1], w),
                             colorChannel(sp.color[2] + i * sp.colorStep[2], w),
                             colorChannel(sp.color[3] + i * sp.colorStep[3], w));
            if constexpr (T != NoTexture) {
                sf[k] = toFixed8((sp.s + i * sp.sStep) * w, static_cast<float>(st.textureWidth));
                tf[k] = toFixed8((sp.t + i * sp.tStep) * w, static_cast<float>(st.textureHeight));
            }
        }
        if constexpr (T == NoTexture) {
            out[k] = color;
        } else if constexpr (T == NearestTexture) {
            uint32_t texel = sampleNearest(st, sf[k], tf[k]);
            out[k] = C == WhiteColor ? texel : modulateArgb(texel, color);
        } else {
            colors[k] = color;
        }
    }
    if constexpr (T == BilinearTexture && C == GouraudColor) {
        // The tint is one value per call, so varying colours are sampled untinted and multiplied
        // in afterwards.
        sampleBilinearSpan(st.simd, texture, sf, tf, count, 0xFFFFFFFF, out);
        for (int k = 0; k < count; ++k)
            out[k] = modulateArgb(out[k], colors[k]);
    }
}

template <TextureMode T>
TriangleFiller::ShadeFunction shadeFor(ColorMode mode)
{
    switch (mode) {
    case WhiteColor: return &shadeSpan<T, WhiteColor>;
    case GouraudColor: return &shadeSpan<T, GouraudColor>;
    default: return &shadeSpan<T, ConstantColor>;
    }
}

struct Edge {
    int64_t dx, dy; // end minus start, sub-pixels
    int64_t x, y;   // start
    int64_t bias;   // 0 when pixels on the edge belong to the triangle
};

} // namespace

TriangleFiller::TriangleFiller(const FillState& state, const BlendStage& blend)
    : state_(state), blend_(blend)
{
    // Gouraud takes precedence over diffuse. WhiteColor skips the multiply and needs a texture,
    // because an untextured fill uses diffuse as its output.
    ColorMode colorMode = state.gouraud ? GouraudColor
                          : (state.texels && state.diffuse == 0xFFFFFFFF) ? WhiteColor
                                                                          : ConstantColor;
    if (!state.texels)
        shade_ = shadeFor<NoTexture>(colorMode);
    else if (state.bilinear)
        shade_ = shadeFor<BilinearTexture>(colorMode);
    else
        shade_ = shadeFor<NearestTexture>(colorMode);
}

void TriangleFiller::fill(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    const ScreenVertex* v[3] = {&a, &b, &c};
    int64_t px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        // Snapping to 1/256 pixel lets coverage be decided in exact integers, so triangles sharing
        // an edge agree on it. An x of 10.3 becomes 2637.
        px[i] = std::llround(v[i]->x * subpixels);
        py[i] = std::llround(v[i]->y * subpixels);
    }
    int64_t area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    if (area == 0)
        return;
    // Both windings are drawn: swapping two corners makes the area positive, which the inside test
    // below relies on. The attributes follow, as they are read through v.
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(px[1], px[2]);
        std::swap(py[1], py[2]);
        area = -area;
    }

    // Pixel centres lie on whole coordinates, so a top at 2.5 starts at row 3. The clip ends are
    // exclusive, hence the - 1 below.
    const int64_t rowFirst =
        std::max<int64_t>(ceilDiv(std::min({py[0], py[1], py[2]}), subpixels), state_.clipY0);
    const int64_t rowLast =
        std::min<int64_t>(floorDiv(std::max({py[0], py[1], py[2]}), subpixels), state_.clipY1 - 1);
    const int64_t colFirst =
        std::max<int64_t>(ceilDiv(std::min({px[0], px[1], px[2]}), subpixels), state_.clipX0);
    const int64_t colLast =
        std::min<int64_t>(floorDiv(std::max({px[0], px[1], px[2]}), subpixels), state_.clipX1 - 1);
    if (rowFirst > rowLast || colFirst > colLast)
        return;

    // Inside is where every edge function is positive; on an edge, only top
    // edges (horizontal, inside below) and left edges (going up) count.
    Edge edges[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        Edge& e = edges[i];
        e.dx = px[j] - px[i];
        e.dy = py[j] - py[i];
        e.x = px[i];
        e.y = py[i];
        // Edge values are integers, so a bias of 1 demands strictly more than 0. A centre on an
        // edge shared by two triangles is thus drawn by one of them, not by both or neither.
        e.bias = (e.dy < 0 || (e.dy == 0 && e.dx > 0)) ? 0 : 1;
    }

    // Attribute planes q(x, y) = q0 + qx·(x - x0) + qy·(y - y0) over the
    // snapped corners.
    enum { InvW, S, T, A, R, G, B, AttributeCount };
    const bool textured = state_.texels != nullptr;
    const int used = state_.gouraud ? AttributeCount : (textured ? A : S);
    const double x0 = px[0] / double(subpixels), y0 = py[0] / double(subpixels);
    const double x1 = px[1] / double(subpixels) - x0, y1 = py[1] / double(subpixels) - y0;
    const double x2 = px[2] / double(subpixels) - x0, y2 = py[2] / double(subpixels) - y0;
    const double det = x1 * y2 - x2 * y1;
    double q0[AttributeCount] = {}, qx[AttributeCount] = {}, qy[AttributeCount] = {};
    for (int k = 0; k < AttributeCount; ++k) {
        // Skipped attributes keep their zero planes, so the later loops can run over all of them.
        if (k >= used || (!textured && (k == S || k == T)))
            continue;
        double q[3];
        for (int i = 0; i < 3; ++i) {
            switch (k) {
            case InvW: q[i] = v[i]->invW; break;
            case S: q[i] = v[i]->sOverW; break;
            case T: q[i] = v[i]->tOverW; break;
            default: q[i] = v[i]->colorOverW[k - A]; break;
            }
        }
        q0[k] = q[0];
        // Solves the plane through three corners; det isn't zero because a zero area returned
        // early. For corners (0,0), (4,0), (0,4) with values 0, 8, 4, det is 16, qx = 32 / 16 = 2
        // and qy = 16 / 16 = 1.
        qx[k] = ((q[1] - q[0]) * y2 - (q[2] - q[0]) * y1) / det;
        qy[k] = ((q[2] - q[0]) * x1 - (q[1] - q[0]) * x2) / det;
    }

    uint32_t chunk[chunkPixels];
    for (int64_t row = rowFirst; row <= rowLast; ++row) {
        int64_t lo = colFirst, hi = colLast;
        for (const Edge& e : edges) {
            // E(i, row) = e0 - dy·256·i at the centre of pixel (i, row).
            int64_t e0 = e.dx * (row * subpixels - e.y) + e.dy * e.x;
            // A horizontal edge accepts or rejects the whole row. The other edges can only narrow
            // the range, so an emptied one stays empty.
            if (e.dy == 0) {
                if (e0 < e.bias)
                    hi = lo - 1;
            } else if (e.dy < 0) {
                // A left edge. Going up at x = 2.5 with dy = -256, e0 is -163840, and 163840 /
                // 65536 rounds up to column 3.
                lo = std::max(lo, ceilDiv(e.bias - e0, -e.dy * subpixels));
            } else {
                // A right edge. Going down at x = 5 with dy = 256, e0 is 327680; less the bias of
                // 1 it floors to 4, so column 5 is left to the neighbour.
                hi = std::min(hi, floorDiv(e0 - e.bias, e.dy * subpixels));
            }
        }
        if (lo > hi)
            continue;

        // Each row starts afresh from the corner in double precision, so errors don't pile up from
        // row to row.
        const double ox = double(lo) - x0, oy = double(row) - y0;
        double at[AttributeCount];
        for (int k = 0; k < AttributeCount; ++k)
            at[k] = q0[k] + qx[k] * ox + qy[k] * oy;
        Span span;
        span.invW = float(at[InvW]);
        span.invWStep = float(qx[InvW]);
        span.s = float(at[S]);
        span.sStep = float(qx[S]);
        span.t = float(at[T]);
        span.tStep = float(qx[T]);
        for (int k = 0; k < 4; ++k) {
            span.color[k] = float(at[A + k]);
            span.colorStep[k] = float(qx[A + k]);
        }

        uint32_t* dest = state_.pixels + static_cast<size_t>(row) * state_.pitchWords + lo;
        const int count = static_cast<int>(hi - lo + 1);
        for (int first = 0; first < count; first += chunkPixels) {
            // A span of 150 pixels goes through as 64, 64 and 22. The span's start stays fixed and
            // first tells the shader how far along it is.
            int n = std::min(chunkPixels, count - first);
            shade_(state_, span, first, n, chunk);
            blend_.apply(dest + first, chunk, n);
        }
    }
}

} // namespace tesvara::shim
