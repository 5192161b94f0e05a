#include "platform/shim/raster/TriangleFiller.h"

#include "platform/shim/raster/ArgbColor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tesvara::shim {

namespace {

enum TextureMode { NoTexture, NearestTexture, BilinearTexture };
enum ColorMode { ConstantColor, WhiteColor, GouraudColor };

// Sub-pixel steps per pixel of snapped positions.
constexpr int64_t subpixels = 256;
// Pixels shaded before each blend: keeps the source run in L1.
constexpr int chunkPixels = 64;

int64_t floorDiv(int64_t a, int64_t b) // b > 0
{
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t ceilDiv(int64_t a, int64_t b) // b > 0
{
    return -floorDiv(-a, b);
}

// Rounded to nearest; in one instruction where the library call would cost
// more than the rest of a pixel.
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

// a·(256 - f)/256 + b·f/256 per channel, rounded; f in 0..255.
inline uint32_t lerpArgb(uint32_t a, uint32_t b, uint32_t f)
{
    uint32_t g = 256 - f;
    uint32_t rb = ((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f + 0x00800080) >> 8;
    uint32_t ag = (((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f + 0x00800080) >> 8;
    return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

// The four texels from p (two in its row, two in the next) weighted as
// lerpArgb(lerpArgb(p00, p01, fx), lerpArgb(p10, p11, fx), fy).
inline uint32_t bilinearQuad(const uint32_t* p, int pitch, uint32_t fx, uint32_t fy)
{
#if defined(__SSE2__)
    // All eight channels of both rows at once in 16-bit lanes.
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi16(128);
    __m128i row0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    __m128i row1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch));
    __m128i pairs = _mm_unpacklo_epi32(row0, row1); // p00 p10 p01 p11
    __m128i left = _mm_unpacklo_epi8(pairs, zero);  // p00 p10
    __m128i right = _mm_unpackhi_epi8(pairs, zero); // p01 p11
    __m128i across = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(short(256 - fx))),
                                    _mm_mullo_epi16(right, _mm_set1_epi16(short(fx)))),
                      round),
        8); // top bottom
    __m128i down = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(across, _mm_set1_epi16(short(256 - fy))),
                                    _mm_mullo_epi16(_mm_srli_si128(across, 8), _mm_set1_epi16(short(fy)))),
                      round),
        8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(down, down)));
#else
    return lerpArgb(lerpArgb(p[0], p[1], fx), lerpArgb(p[pitch], p[pitch + 1], fx), fy);
#endif
}

// Texel coordinates in 1/256 texel (toFixed8) of `count` pixels from
// `first`, four at a time; the arrays have room for count rounded up to 4.
void texelCoordinates(const FillState& st, const TriangleFiller::Span& sp, int first, int count,
                      int32_t* sf, int32_t* tf)
{
#if defined(__SSE2__)
    // The same operations in the same order as the one-pixel form.
    const __m128 one = _mm_set1_ps(1.0f), low = _mm_set1_ps(-2.0f), scale = _mm_set1_ps(256.0f);
    const __m128 sLimit = _mm_set1_ps(static_cast<float>(st.textureWidth));
    const __m128 tLimit = _mm_set1_ps(static_cast<float>(st.textureHeight));
    const __m128 invW = _mm_set1_ps(sp.invW), invWStep = _mm_set1_ps(sp.invWStep);
    const __m128 s0 = _mm_set1_ps(sp.s), sStep = _mm_set1_ps(sp.sStep);
    const __m128 t0 = _mm_set1_ps(sp.t), tStep = _mm_set1_ps(sp.tStep);
    __m128i index = _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3));
    for (int k = 0; k < count; k += 4) {
        __m128 i = _mm_cvtepi32_ps(index);
        __m128 w = _mm_div_ps(one, _mm_add_ps(invW, _mm_mul_ps(i, invWStep)));
        __m128 s = _mm_mul_ps(_mm_add_ps(s0, _mm_mul_ps(i, sStep)), w);
        __m128 t = _mm_mul_ps(_mm_add_ps(t0, _mm_mul_ps(i, tStep)), w);
        // max takes its second operand for NaN, as the one-pixel form does.
        s = _mm_min_ps(_mm_max_ps(s, low), sLimit);
        t = _mm_min_ps(_mm_max_ps(t, low), tLimit);
        _mm_store_si128(reinterpret_cast<__m128i*>(sf + k), _mm_cvtps_epi32(_mm_mul_ps(s, scale)));
        _mm_store_si128(reinterpret_cast<__m128i*>(tf + k), _mm_cvtps_epi32(_mm_mul_ps(t, scale)));
        index = _mm_add_epi32(index, _mm_set1_epi32(4));
    }
#else
    for (int k = 0; k < count; ++k) {
        const float i = static_cast<float>(first + k);
        const float w = 1.0f / (sp.invW + i * sp.invWStep);
        sf[k] = toFixed8((sp.s + i * sp.sStep) * w, static_cast<float>(st.textureWidth));
        tf[k] = toFixed8((sp.t + i * sp.tStep) * w, static_cast<float>(st.textureHeight));
    }
#endif
}

__attribute__((always_inline)) inline uint32_t sampleNearest(const FillState& st, int sf, int tf)
{
    int x = (sf + 128) >> 8;
    int y = (tf + 128) >> 8;
    x = clampIndex(x, st.textureWidth);
    y = clampIndex(y, st.textureHeight);
    return st.texels[static_cast<size_t>(y) * st.textureWidth + x];
}

__attribute__((always_inline)) inline uint32_t sampleBilinear(const FillState& st, int sf, int tf)
{
    int x0 = sf >> 8;
    int y0 = tf >> 8;
    uint32_t fx = sf & 255;
    uint32_t fy = tf & 255;
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < st.textureWidth && y0 + 1 < st.textureHeight) {
        return bilinearQuad(st.texels + static_cast<size_t>(y0) * st.textureWidth + x0,
                            st.textureWidth, fx, fy);
    }
    int x1 = clampIndex(x0 + 1, st.textureWidth);
    int y1 = clampIndex(y0 + 1, st.textureHeight);
    x0 = clampIndex(x0, st.textureWidth);
    y0 = clampIndex(y0, st.textureHeight);
    const uint32_t* row0 = st.texels + static_cast<size_t>(y0) * st.textureWidth;
    const uint32_t* row1 = st.texels + static_cast<size_t>(y1) * st.textureWidth;
    uint32_t top = lerpArgb(row0[x0], row0[x1], fx);
    uint32_t bottom = lerpArgb(row1[x0], row1[x1], fx);
    return lerpArgb(top, bottom, fy);
}

inline uint32_t colorChannel(float valueOverW, float w)
{
    float v = valueOverW * w;
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<uint32_t>(roundToInt(v));
}

template <TextureMode T, ColorMode C>
void shadeSpan(const FillState& st, const TriangleFiller::Span& sp, int first, int count,
               uint32_t* out)
{
    alignas(16) int32_t sf[chunkPixels], tf[chunkPixels];
    if constexpr (T != NoTexture && C != GouraudColor)
        texelCoordinates(st, sp, first, count, sf, tf);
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
        } else {
            uint32_t texel = T == BilinearTexture ? sampleBilinear(st, sf[k], tf[k])
                                                  : sampleNearest(st, sf[k], tf[k]);
            out[k] = C == WhiteColor ? texel : modulateArgb(texel, color);
        }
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
        px[i] = std::llround(v[i]->x * subpixels);
        py[i] = std::llround(v[i]->y * subpixels);
    }
    int64_t area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(px[1], px[2]);
        std::swap(py[1], py[2]);
        area = -area;
    }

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
        qx[k] = ((q[1] - q[0]) * y2 - (q[2] - q[0]) * y1) / det;
        qy[k] = ((q[2] - q[0]) * x1 - (q[1] - q[0]) * x2) / det;
    }

    uint32_t chunk[chunkPixels];
    for (int64_t row = rowFirst; row <= rowLast; ++row) {
        int64_t lo = colFirst, hi = colLast;
        for (const Edge& e : edges) {
            // E(i, row) = e0 - dy·256·i at the centre of pixel (i, row).
            int64_t e0 = e.dx * (row * subpixels - e.y) + e.dy * e.x;
            if (e.dy == 0) {
                if (e0 < e.bias)
                    hi = lo - 1;
            } else if (e.dy < 0) {
                lo = std::max(lo, ceilDiv(e.bias - e0, -e.dy * subpixels));
            } else {
                hi = std::min(hi, floorDiv(e0 - e.bias, e.dy * subpixels));
            }
        }
        if (lo > hi)
            continue;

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
            int n = std::min(chunkPixels, count - first);
            shade_(state_, span, first, n, chunk);
            blend_.apply(dest + first, chunk, n);
        }
    }
}

} // namespace tesvara::shim
