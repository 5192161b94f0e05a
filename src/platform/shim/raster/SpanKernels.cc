/*
 * Turns a run of pixels into fixed-point texel coordinates, samples a texture bilinearly at them,
 * and blends premultiplied colours over a destination. The three steps are separate calls joined
 * by caller-owned arrays: the sf and tf written by the first are the input of the second, whose
 * output can be the source of the third. Each step has a scalar, an SSE4.1 and an AVX2 form, and
 * the public functions at the end pick one by the level they are handed. A change to the rounding,
 * clamping or order of operations in one form has to be made in the other two, or the levels stop
 * giving equal pixels. The CPU is probed once and the answer kept.
 */
#include "platform/shim/raster/SpanKernels.h"

#include "platform/shim/raster/ArgbColor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define TESVARA_RASTER_X86 1
#include <immintrin.h>
#endif

namespace tesvara::shim {

namespace {

// --- Scalar ------------------------------------------------------------------------------------

// a·(256 - f)/256 + b·f/256 per channel, rounded; f in 0..255.
inline uint32_t lerpArgb(uint32_t a, uint32_t b, uint32_t f)
{
    // The weights add up to 256, not 255, so f = 0 gives back a exactly: (a·256 + 128) >> 8 = a.
    uint32_t g = 256 - f;
    // Two channels share one word, 16 bits apart. A channel's sum peaks at 255·256 + 128 = 65408,
    // so it never carries into its neighbour. With a = 10, b = 20 and f = 64 it is 1920 + 1280 +
    // 128 = 3328, and 3328 >> 8 = 13.
    uint32_t rb = ((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f + 0x00800080) >> 8;
    uint32_t ag = (((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f + 0x00800080) >> 8;
    // The shift leaves the upper channel's fraction bits in the gap above the lower channel; the
    // masks drop them before the halves are joined.
    return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

uint32_t bilinearTexel(const TextureView& tex, int sf, int tf)
{
    // The shift rounds down for negative values too, and the mask gives the matching fraction: sf
    // = -64 becomes x = -1 with fx = 192.
    const int x = sf >> 8, y = tf >> 8;
    const uint32_t fx = sf & 255, fy = tf & 255;
    // Both columns are clamped separately, so beyond an edge they meet on the same texel and the
    // fraction no longer matters. The size must be at least 1, or the clamp yields -1.
    const int x0 = clampIndex(x, tex.width), x1 = clampIndex(x + 1, tex.width);
    const uint32_t* row0 = tex.texels + static_cast<size_t>(clampIndex(y, tex.height)) * tex.width;
    const uint32_t* row1 = tex.texels + static_cast<size_t>(clampIndex(y + 1, tex.height)) * tex.width;
    // Blends along x first, then along y. Every lerp rounds, so swapping the axes could change the
    // last bit, and the vector forms follow this order.
    return lerpArgb(lerpArgb(row0[x0], row0[x1], fx), lerpArgb(row1[x0], row1[x1], fx), fy);
}

void texelCoordinatesScalar(const SpanPlanes& sp, const TextureView& tex, int first, int count,
                            int32_t* sf, int32_t* tf)
{
    for (int k = 0; k < count; ++k) {
        // The position is computed from the pixel's index instead of being added up step by step,
        // so errors don't build up and a span cut into chunks gets the same coordinates as one
        // done whole.
        const float i = static_cast<float>(first + k);
        const float w = 1.0f / (sp.invW + i * sp.invWStep);
        // A zero 1/w makes w infinite and the product infinite or NaN; the clamp in toFixed8
        // brings both back into range before the conversion to int.
        sf[k] = toFixed8((sp.s + i * sp.sStep) * w, static_cast<float>(tex.width));
        tf[k] = toFixed8((sp.t + i * sp.tStep) * w, static_cast<float>(tex.height));
    }
}

void sampleBilinearScalar(const TextureView& tex, const int32_t* sf, const int32_t* tf, int count,
                          uint32_t tint, uint32_t* out)
{
    for (int k = 0; k < count; ++k) {
        const uint32_t texel = bilinearTexel(tex, sf[k], tf[k]);
        out[k] = tint == 0xFFFFFFFF ? texel : modulateArgb(texel, tint);
    }
}

void blendOverScalar(uint32_t* dest, const uint32_t* src, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t s = src[i];
        // The source is premultiplied, so alpha 0 with non-zero colour still adds light; just the
        // all-zero word leaves dest alone. The two shortcuts agree with the full formula: a factor
        // of 0 leaves s, and a factor of 255 leaves dest.
        const uint32_t a = argbAlpha(s);
        if (a == 255)
            dest[i] = s;
        else if (s != 0)
            dest[i] = addArgbSaturated(s, scaleArgb(dest[i], 255 - a));
    }
}

#if defined(TESVARA_RASTER_X86)

// --- SSE4.1: four pixels at a time ---------------------------------------------------------------
// Channels are widened to 16-bit lanes, where a·(256 - f) + b·f + 128 and
// a·b + 128 + ((a·b + 128) >> 8) stay below 2^16: the same integers as the
// scalar forms.

#define SSE41 __attribute__((target("sse4.1")))
// The target is set per function, so the rest of the file can be built for a plainer CPU. Helpers
// that use these intrinsics need the same mark to be inlined into their callers.
#define AVX2 __attribute__((target("avx2")))

SSE41 inline __m128i lerp16(__m128i a, __m128i b, __m128i f)
{
    const __m128i g = _mm_sub_epi16(_mm_set1_epi16(256), f);
    // The shift has to be logical: 255·256 + 128 = 65408 has its top bit set and would turn
    // negative under an arithmetic shift.
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, g), _mm_mullo_epi16(b, f)), _mm_set1_epi16(128)),
        8);
}

SSE41 inline __m128i mul255x16(__m128i a, __m128i b)
{
    // Divides by 255 with rounding, using shifts alone. For 200·255 = 51000, t is 51128, t >> 8 is
    // 199, and 51327 >> 8 gives 200 again.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Each 32-bit lane's low 16 bits copied to all four channels of its pixel:
// the pixels of the low and the high half as unpack*_epi8 lays them out.
SSE41 inline void spread16(__m128i v, __m128i& low, __m128i& high)
{
    // Expects the upper 16 bits of each lane to be zero, since the copy is ORed into them. The
    // unpacks then double each lane: 0, 0, 1, 1 in low and 2, 2, 3, 3 in high, which is four
    // 16-bit weights per pixel.
    const __m128i twice = _mm_or_si128(v, _mm_slli_epi32(v, 16));
    low = _mm_unpacklo_epi32(twice, twice);
    high = _mm_unpackhi_epi32(twice, twice);
}

// Samples four pixels as bilinearTexel does: clamped addresses first, then the sixteen texels,
// then the lerps on two pixels per register. tint16 holds the tint widened to 16 bits, twice over,
// and is read only when tinted is set.
SSE41 __m128i bilinear4(const TextureView& tex, __m128i sf, __m128i tf, __m128i tint16, bool tinted)
{
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1), low8 = _mm_set1_epi32(255);
    const __m128i maxX = _mm_set1_epi32(tex.width - 1), maxY = _mm_set1_epi32(tex.height - 1);
    // An arithmetic shift, to round down for coordinates left of or above the texture as the
    // scalar >> does.
    const __m128i x = _mm_srai_epi32(sf, 8), y = _mm_srai_epi32(tf, 8);
    const __m128i x0 = _mm_min_epi32(_mm_max_epi32(x, zero), maxX);
    const __m128i x1 = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(x, one), zero), maxX);
    const __m128i width = _mm_set1_epi32(tex.width);
    // Addresses are 32-bit here, so width times height has to fit in a signed 32-bit integer.
    const __m128i row0 = _mm_mullo_epi32(_mm_min_epi32(_mm_max_epi32(y, zero), maxY), width);
    const __m128i row1 =
        _mm_mullo_epi32(_mm_min_epi32(_mm_max_epi32(_mm_add_epi32(y, one), zero), maxY), width);
    // SSE4.1 has no gather, so the addresses go through memory and the texels are fetched one at a
    // time.
    alignas(16) int32_t i00[4], i01[4], i10[4], i11[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i00), _mm_add_epi32(row0, x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(i01), _mm_add_epi32(row0, x1));
    _mm_store_si128(reinterpret_cast<__m128i*>(i10), _mm_add_epi32(row1, x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(i11), _mm_add_epi32(row1, x1));
    const uint32_t* t = tex.texels;
    const __m128i p00 = _mm_setr_epi32(int(t[i00[0]]), int(t[i00[1]]), int(t[i00[2]]), int(t[i00[3]]));
    const __m128i p01 = _mm_setr_epi32(int(t[i01[0]]), int(t[i01[1]]), int(t[i01[2]]), int(t[i01[3]]));
    const __m128i p10 = _mm_setr_epi32(int(t[i10[0]]), int(t[i10[1]]), int(t[i10[2]]), int(t[i10[3]]));
    const __m128i p11 = _mm_setr_epi32(int(t[i11[0]]), int(t[i11[1]]), int(t[i11[2]]), int(t[i11[3]]));

    __m128i fxLow, fxHigh, fyLow, fyHigh;
    spread16(_mm_and_si128(sf, low8), fxLow, fxHigh);
    spread16(_mm_and_si128(tf, low8), fyLow, fyHigh);
    // Interleaving with zero widens bytes to 16-bit lanes, pixels 0 and 1 in low and 2 and 3 in
    // high, which matches how spread16 laid out the weights.
    __m128i low = lerp16(lerp16(_mm_unpacklo_epi8(p00, zero), _mm_unpacklo_epi8(p01, zero), fxLow),
                         lerp16(_mm_unpacklo_epi8(p10, zero), _mm_unpacklo_epi8(p11, zero), fxLow), fyLow);
    __m128i high = lerp16(lerp16(_mm_unpackhi_epi8(p00, zero), _mm_unpackhi_epi8(p01, zero), fxHigh),
                          lerp16(_mm_unpackhi_epi8(p10, zero), _mm_unpackhi_epi8(p11, zero), fxHigh), fyHigh);
    if (tinted) {
        low = mul255x16(low, tint16);
        high = mul255x16(high, tint16);
    }
    // The lanes are already within 0..255, so the saturating pack just narrows them, and low
    // before high keeps the pixel order.
    return _mm_packus_epi16(low, high);
}

SSE41 void sampleBilinearSse41(const TextureView& tex, const int32_t* sf, const int32_t* tf, int count,
                               uint32_t tint, uint32_t* out)
{
    const bool tinted = tint != 0xFFFFFFFF;
    // One register holds the widened tint twice, so the same value serves both the low and the
    // high pair of pixels.
    const __m128i tint16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(tint)), _mm_setzero_si128());
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sf + k));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tf + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bilinear4(tex, s, t, tint16, tinted));
    }
    if (k < count) {
        // The last few through a padded copy: texel 0 stands in for the rest.
        int32_t s[4] = {}, t[4] = {};
        uint32_t result[4];
        // Copies just the remaining coordinates, so nothing is read past the end of sf and tf; the
        // zeros left in the other lanes address a real texel as long as the texture isn't empty.
        std::memcpy(s, sf + k, (count - k) * 4);
        std::memcpy(t, tf + k, (count - k) * 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(result),
                         bilinear4(tex, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(t)), tint16, tinted));
        // Whole vectors go to the local buffer first, so out is written for no more than count
        // pixels.
        std::memcpy(out + k, result, (count - k) * 4);
    }
}

// Blends four pixels without the scalar form's branches, since the full formula gives the same
// result for opaque and for all-zero sources.
SSE41 __m128i over4(__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i fLow, fHigh;
    // 255 - alpha lies in 0..255, which leaves the upper half of each lane zero as spread16 needs.
    spread16(_mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24)), fLow, fHigh);
    const __m128i scaled = _mm_packus_epi16(mul255x16(_mm_unpacklo_epi8(d, zero), fLow),
                                            mul255x16(_mm_unpackhi_epi8(d, zero), fHigh));
    // Adds byte by byte with a ceiling: 200 + 100 stays at 255 and doesn't carry into the next
    // channel.
    return _mm_adds_epu8(s, scaled);
}

SSE41 void blendOverSse41(uint32_t* dest, const uint32_t* src, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i* d = reinterpret_cast<__m128i*>(dest + i);
        _mm_storeu_si128(d, over4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)),
                                  _mm_loadu_si128(d)));
    }
    // Up to three pixels are left; the scalar form finishes them with equal results and does
    // nothing for a count of 0.
    blendOverScalar(dest + i, src + i, count - i);
}

SSE41 void texelCoordinatesSse41(const SpanPlanes& sp, const TextureView& tex, int first, int count,
                                 int32_t* sf, int32_t* tf)
{
    // The same operations in the same order as the scalar form.
    const __m128 one = _mm_set1_ps(1.0f), low = _mm_set1_ps(-2.0f), scale = _mm_set1_ps(256.0f);
    const __m128 sLimit = _mm_set1_ps(static_cast<float>(tex.width));
    const __m128 tLimit = _mm_set1_ps(static_cast<float>(tex.height));
    const __m128 invW = _mm_set1_ps(sp.invW), invWStep = _mm_set1_ps(sp.invWStep);
    const __m128 s0 = _mm_set1_ps(sp.s), sStep = _mm_set1_ps(sp.sStep);
    const __m128 t0 = _mm_set1_ps(sp.t), tStep = _mm_set1_ps(sp.tStep);
    // The index is kept as integers and converted for each group, which matches the scalar cast of
    // first + k.
    __m128i index = _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3));
    // Stores whole groups of four, so a count of 5 writes 8 entries. That is why sf and tf need
    // room beyond count.
    for (int k = 0; k < count; k += 4) {
        const __m128 i = _mm_cvtepi32_ps(index);
        const __m128 w = _mm_div_ps(one, _mm_add_ps(invW, _mm_mul_ps(i, invWStep)));
        __m128 s = _mm_mul_ps(_mm_add_ps(s0, _mm_mul_ps(i, sStep)), w);
        __m128 t = _mm_mul_ps(_mm_add_ps(t0, _mm_mul_ps(i, tStep)), w);
        // max takes its second operand for NaN, as the scalar form does.
        s = _mm_min_ps(_mm_max_ps(s, low), sLimit);
        t = _mm_min_ps(_mm_max_ps(t, low), tLimit);
        // Rounds by the current SSE rounding mode, as roundToInt does with SSE2. A coordinate of
        // 1.5 becomes 384: texel 1, fraction 128.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sf + k), _mm_cvtps_epi32(_mm_mul_ps(s, scale)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tf + k), _mm_cvtps_epi32(_mm_mul_ps(t, scale)));
        index = _mm_add_epi32(index, _mm_set1_epi32(4));
    }
}

// --- AVX2: eight pixels at a time ---------------------------------------------------------------
// 256-bit unpacks work within each 128-bit half, so the low and high halves
// hold pixels 0, 1, 4, 5 and 2, 3, 6, 7, and the packs put them back.

AVX2 inline __m256i lerp16x16(__m256i a, __m256i b, __m256i f)
{
    // The lerp16 arithmetic on sixteen lanes; the two have to stay alike, or pixels would depend
    // on the level.
    const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)),
                                              _mm256_set1_epi16(128)),
                             8);
}

AVX2 inline __m256i mul255x16x16(__m256i a, __m256i b)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

AVX2 inline void spread16x8(__m256i v, __m256i& low, __m256i& high)
{
    // Works like spread16 inside each 128-bit half, so low carries the weights of pixels 0, 1, 4,
    // 5 and high those of 2, 3, 6, 7.
    const __m256i twice = _mm256_or_si256(v, _mm256_slli_epi32(v, 16));
    low = _mm256_unpacklo_epi32(twice, twice);
    high = _mm256_unpackhi_epi32(twice, twice);
}

AVX2 inline __m256i texels8(const uint32_t* t, const int32_t* i)
{
    return _mm256_setr_epi32(int(t[i[0]]), int(t[i[1]]), int(t[i[2]]), int(t[i[3]]), int(t[i[4]]),
                             int(t[i[5]]), int(t[i[6]]), int(t[i[7]]));
}

// The eight-pixel form that fetches all four texels of a pixel separately. It also works for a
// width of 1, and sampleBilinearAvx2 uses it for just that case.
AVX2 __m256i bilinear8(const TextureView& tex, __m256i sf, __m256i tf, __m256i tint16, bool tinted)
{
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), low8 = _mm256_set1_epi32(255);
    const __m256i maxX = _mm256_set1_epi32(tex.width - 1), maxY = _mm256_set1_epi32(tex.height - 1);
    const __m256i x = _mm256_srai_epi32(sf, 8), y = _mm256_srai_epi32(tf, 8);
    const __m256i x0 = _mm256_min_epi32(_mm256_max_epi32(x, zero), maxX);
    const __m256i x1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(x, one), zero), maxX);
    const __m256i width = _mm256_set1_epi32(tex.width);
    const __m256i row0 = _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(y, zero), maxY), width);
    const __m256i row1 =
        _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y, one), zero), maxY), width);
    // Loaded one by one: pictures one texel wide have no pairs to load.
    alignas(32) int32_t i00[8], i01[8], i10[8], i11[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i00), _mm256_add_epi32(row0, x0));
    _mm256_store_si256(reinterpret_cast<__m256i*>(i01), _mm256_add_epi32(row0, x1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(i10), _mm256_add_epi32(row1, x0));
    _mm256_store_si256(reinterpret_cast<__m256i*>(i11), _mm256_add_epi32(row1, x1));
    const __m256i p00 = texels8(tex.texels, i00), p01 = texels8(tex.texels, i01);
    const __m256i p10 = texels8(tex.texels, i10), p11 = texels8(tex.texels, i11);

    __m256i fxLow, fxHigh, fyLow, fyHigh;
    spread16x8(_mm256_and_si256(sf, low8), fxLow, fxHigh);
    spread16x8(_mm256_and_si256(tf, low8), fyLow, fyHigh);
    __m256i low = lerp16x16(
        lerp16x16(_mm256_unpacklo_epi8(p00, zero), _mm256_unpacklo_epi8(p01, zero), fxLow),
        lerp16x16(_mm256_unpacklo_epi8(p10, zero), _mm256_unpacklo_epi8(p11, zero), fxLow), fyLow);
    __m256i high = lerp16x16(
        lerp16x16(_mm256_unpackhi_epi8(p00, zero), _mm256_unpackhi_epi8(p01, zero), fxHigh),
        lerp16x16(_mm256_unpackhi_epi8(p10, zero), _mm256_unpackhi_epi8(p11, zero), fxHigh), fyHigh);
    if (tinted) {
        low = mul255x16x16(low, tint16);
        high = mul255x16x16(high, tint16);
    }
    // Packs within each half, which undoes the split made by the unpacks: pixels 0 to 7 come out
    // in order with no permute.
    return _mm256_packus_epi16(low, high);
}

// Texels x and x + 1 of four pixels' rows, one 64-bit load each. A gather
// of the four words costs more than the loads it stands for: with it the
// sampler drew at 0.8 of SSE4.1's pace on both a Xeon and an EPYC.
AVX2 inline __m256i texelPairs4(const uint32_t* t, const int32_t* index)
{
    // Each load reads the texel at the index and the one after it, so the index must not be the
    // last column of the last row.
    const __m128i low = _mm_unpacklo_epi64(_mm_loadu_si64(t + index[0]), _mm_loadu_si64(t + index[1]));
    const __m128i high = _mm_unpacklo_epi64(_mm_loadu_si64(t + index[2]), _mm_loadu_si64(t + index[3]));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The left and right texels of eight pixels' pairs, in the order 0, 1, 4, 5 | 2, 3, 6, 7.
AVX2 inline void splitPairs(__m256i index, const uint32_t* t, __m256i& left, __m256i& right)
{
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    // 0xD8 picks words 0, 2, 1, 3: left, right, left, right becomes left, left, right, right. The
    // 64-bit unpacks can then part the left texels from the right ones.
    const __m256i first = _mm256_shuffle_epi32(texelPairs4(t, i), 0xD8);
    const __m256i second = _mm256_shuffle_epi32(texelPairs4(t, i + 4), 0xD8);
    left = _mm256_unpacklo_epi64(first, second);
    right = _mm256_unpackhi_epi64(first, second);
}

// bilinear8 for textures at least two texels wide: each row's two texels
// come from one 64-bit load. Columns past an edge read the pair at that edge
// with weight 0 or 256 on its outer texel, which gives the clamped texel.
AVX2 __m256i bilinearPairs8(const TextureView& tex, __m256i sf, __m256i tf, __m256i tint16, bool tinted)
{
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), low8 = _mm256_set1_epi32(255);
    // The last column at which a pair can start. For a width of 1 this would be -1, hence the
    // choice between the two samplers in sampleBilinearAvx2.
    const __m256i lastPair = _mm256_set1_epi32(tex.width - 2), maxY = _mm256_set1_epi32(tex.height - 1);
    const __m256i x = _mm256_srai_epi32(sf, 8), y = _mm256_srai_epi32(tf, 8);
    __m256i fx = _mm256_and_si256(sf, low8);
    // Left of the texture the weight becomes 0, so the pair at column 0 yields its left texel: sf
    // = -64 reads texel 0 whatever its fraction.
    fx = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, x), fx);
    // At or past the last column the weight becomes 256, which gives the right texel exactly. With
    // width 4 and sf = 800, x is 3, the pair starts at 2 and the result is texel 3. lerp16x16 can
    // take 256, since the other weight is then 0.
    fx = _mm256_blendv_epi8(fx, _mm256_set1_epi32(256), _mm256_cmpgt_epi32(x, lastPair));
    const __m256i x0 = _mm256_min_epi32(_mm256_max_epi32(x, zero), lastPair);
    const __m256i width = _mm256_set1_epi32(tex.width);
    const __m256i row0 = _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(y, zero), maxY), width);
    const __m256i row1 =
        _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y, one), zero), maxY), width);
    __m256i p00, p01, p10, p11;
    splitPairs(_mm256_add_epi32(row0, x0), tex.texels, p00, p01);
    splitPairs(_mm256_add_epi32(row1, x0), tex.texels, p10, p11);

    __m256i fxLow, fxHigh, fyLow, fyHigh;
    // Weights in the pairs' order.
    spread16x8(_mm256_permute4x64_epi64(fx, 0xD8), fxLow, fxHigh);
    // Swapping the middle 64-bit quarters puts the weights in the order 0, 1, 4, 5 | 2, 3, 6, 7,
    // the order splitPairs gives the texels. Without it pixels 2 to 5 would be blended with one
    // another's fractions.
    spread16x8(_mm256_permute4x64_epi64(_mm256_and_si256(tf, low8), 0xD8), fyLow, fyHigh);
    __m256i low = lerp16x16(
        lerp16x16(_mm256_unpacklo_epi8(p00, zero), _mm256_unpacklo_epi8(p01, zero), fxLow),
        lerp16x16(_mm256_unpacklo_epi8(p10, zero), _mm256_unpacklo_epi8(p11, zero), fxLow), fyLow);
    __m256i high = lerp16x16(
        lerp16x16(_mm256_unpackhi_epi8(p00, zero), _mm256_unpackhi_epi8(p01, zero), fxHigh),
        lerp16x16(_mm256_unpackhi_epi8(p10, zero), _mm256_unpackhi_epi8(p11, zero), fxHigh), fyHigh);
    if (tinted) {
        low = mul255x16x16(low, tint16);
        high = mul255x16x16(high, tint16);
    }
    // The pairs came in the unpacks' order; this puts the pixels back in theirs.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

AVX2 void sampleBilinearAvx2(const TextureView& tex, const int32_t* sf, const int32_t* tf, int count,
                             uint32_t tint, uint32_t* out)
{
    const bool tinted = tint != 0xFFFFFFFF;
    // The pair loads need two columns; a texture one texel wide takes the slower path.
    const bool pairs = tex.width >= 2;
    const __m256i tint16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(tint)), _mm256_setzero_si256());
    // The lambda's body is a function of its own, so it carries the target attribute itself.
    auto eight = [&](__m256i s, __m256i t) AVX2 {
        return pairs ? bilinearPairs8(tex, s, t, tint16, tinted) : bilinear8(tex, s, t, tint16, tinted);
    };
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sf + k));
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tf + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), eight(s, t));
    }
    if (k < count) {
        // The last few under a mask: the lanes past the end read as
        // coordinate 0 and are never stored.
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        // Lanes outside the mask touch no memory, so a run may end right at the end of a mapped
        // page. With three pixels left, lanes 0 to 2 are loaded.
        const __m256i s = _mm256_maskload_epi32(sf + k, mask);
        const __m256i t = _mm256_maskload_epi32(tf + k, mask);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + k), mask, eight(s, t));
    }
}

// Goes from wide to narrow: 15 pixels are done as eight, then four, then three by the scalar form.
AVX2 void blendOverAvx2(uint32_t* dest, const uint32_t* src, int count)
{
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i* d = reinterpret_cast<__m256i*>(dest + i);
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i dv = _mm256_loadu_si256(d);
        __m256i fLow, fHigh;
        // Alpha sits in the top byte, so the shift alone isolates it and 255 minus it is the share
        // of dest that remains.
        spread16x8(_mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(s, 24)), fLow, fHigh);
        const __m256i scaled = _mm256_packus_epi16(mul255x16x16(_mm256_unpacklo_epi8(dv, zero), fLow),
                                                   mul255x16x16(_mm256_unpackhi_epi8(dv, zero), fHigh));
        _mm256_storeu_si256(d, _mm256_adds_epu8(s, scaled));
    }
    if (i + 4 <= count) {
        __m128i* d = reinterpret_cast<__m128i*>(dest + i);
        _mm_storeu_si128(d, over4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)),
                                  _mm_loadu_si128(d)));
        i += 4;
    }
    // The compiler leaves out the vzeroupper before a tail call: without it
    // every SSE instruction after the span waits on the dirty upper halves.
    _mm256_zeroupper();
    blendOverScalar(dest + i, src + i, count - i);
}

AVX2 void texelCoordinatesAvx2(const SpanPlanes& sp, const TextureView& tex, int first, int count,
                               int32_t* sf, int32_t* tf)
{
    const __m256 one = _mm256_set1_ps(1.0f), low = _mm256_set1_ps(-2.0f), scale = _mm256_set1_ps(256.0f);
    const __m256 sLimit = _mm256_set1_ps(static_cast<float>(tex.width));
    const __m256 tLimit = _mm256_set1_ps(static_cast<float>(tex.height));
    const __m256 invW = _mm256_set1_ps(sp.invW), invWStep = _mm256_set1_ps(sp.invWStep);
    const __m256 s0 = _mm256_set1_ps(sp.s), sStep = _mm256_set1_ps(sp.sStep);
    const __m256 t0 = _mm256_set1_ps(sp.t), tStep = _mm256_set1_ps(sp.tStep);
    __m256i index = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    // Stores whole groups of eight, so a count of 9 fills 16 entries of sf and tf.
    for (int k = 0; k < count; k += 8) {
        const __m256 i = _mm256_cvtepi32_ps(index);
        // Multiply and add are two steps with two roundings; a fused multiply-add would round once
        // and could differ from the scalar form in the last bit.
        const __m256 w = _mm256_div_ps(one, _mm256_add_ps(invW, _mm256_mul_ps(i, invWStep)));
        __m256 s = _mm256_mul_ps(_mm256_add_ps(s0, _mm256_mul_ps(i, sStep)), w);
        __m256 t = _mm256_mul_ps(_mm256_add_ps(t0, _mm256_mul_ps(i, tStep)), w);
        // The limit has to be the second operand: max returns it when the first is NaN, so NaN
        // becomes -2 here too.
        s = _mm256_min_ps(_mm256_max_ps(s, low), sLimit);
        t = _mm256_min_ps(_mm256_max_ps(t, low), tLimit);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sf + k), _mm256_cvtps_epi32(_mm256_mul_ps(s, scale)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(tf + k), _mm256_cvtps_epi32(_mm256_mul_ps(t, scale)));
        index = _mm256_add_epi32(index, _mm256_set1_epi32(8));
    }
}

#endif // TESVARA_RASTER_X86

SimdLevel detectSimdLevel()
{
#if defined(TESVARA_RASTER_X86)
    // Has to come before the queries when this can run ahead of static constructors, for instance
    // from another static's initialiser.
    __builtin_cpu_init();
    // Asks for the widest level first, because a CPU with AVX2 reports SSE4.1 as well.
    if (__builtin_cpu_supports("avx2"))
        return SimdLevel::Avx2;
    if (__builtin_cpu_supports("sse4.1"))
        return SimdLevel::Sse41;
#endif
    return SimdLevel::Scalar;
}

} // namespace

SimdLevel bestSimdLevel()
{
    // A function-local static: the CPU is probed on the first call, and concurrent first calls
    // wait for that one result.
    static const SimdLevel level = detectSimdLevel();
    return level;
}

bool simdLevelSupported(SimdLevel level)
{
    // Relies on SimdLevel being declared from narrowest to widest; a new level has to be put in at
    // its place in that order.
    return static_cast<int>(level) <= static_cast<int>(bestSimdLevel());
}

const char* simdLevelName(SimdLevel level)
{
    switch (level) {
    case SimdLevel::Avx2: return "avx2";
    case SimdLevel::Sse41: return "sse4.1";
    default: return "scalar";
    }
}

// Takes the level as given and doesn't compare it with the CPU, so callers must pass one that
// simdLevelSupported accepts; another could stop the program on an illegal instruction.
void texelCoordinatesSpan(SimdLevel level, const SpanPlanes& planes, const TextureView& texture,
                          int first, int count, int32_t* sf, int32_t* tf)
{
#if defined(TESVARA_RASTER_X86)
    if (level == SimdLevel::Avx2)
        return texelCoordinatesAvx2(planes, texture, first, count, sf, tf);
    if (level == SimdLevel::Sse41)
        return texelCoordinatesSse41(planes, texture, first, count, sf, tf);
#endif
    (void)level;
    // Reached for Scalar, and for all levels on builds without the x86 forms.
    texelCoordinatesScalar(planes, texture, first, count, sf, tf);
}

void sampleBilinearSpan(SimdLevel level, const TextureView& texture, const int32_t* sf,
                        const int32_t* tf, int count, uint32_t tint, uint32_t* out)
{
#if defined(TESVARA_RASTER_X86)
    if (level == SimdLevel::Avx2)
        return sampleBilinearAvx2(texture, sf, tf, count, tint, out);
    if (level == SimdLevel::Sse41)
        return sampleBilinearSse41(texture, sf, tf, count, tint, out);
#endif
    (void)level;
    sampleBilinearScalar(texture, sf, tf, count, tint, out);
}

void blendOverSpan(SimdLevel level, uint32_t* dest, const uint32_t* src, int count)
{
#if defined(TESVARA_RASTER_X86)
    // The forms read and write dest in place and need no alignment, so a span may start at any
    // pixel.
    if (level == SimdLevel::Avx2)
        return blendOverAvx2(dest, src, count);
    if (level == SimdLevel::Sse41)
        return blendOverSse41(dest, src, count);
#endif
    (void)level;
    blendOverScalar(dest, src, count);
}

} // namespace tesvara::shim
