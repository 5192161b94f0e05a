// test-labels: perf-budgets
#include "platform/shim/raster/ArgbColor.h"
#include "platform/shim/raster/Rasterizer.h"
#include "platform/shim/raster/RasterTestSupport.h"
#include "platform/shim/raster/SpanKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::TestCanvas;
using tesvara::test::TestMatrix;

namespace {

const SimdLevel vectorLevels[] = {SimdLevel::Sse41, SimdLevel::Avx2};

// A 5 x 3 texture with opaque, clear and translucent texels and every
// channel at 0 and 255 somewhere: odd sides so that no row is a multiple of
// a vector.
const uint32_t texels[15] = {
    0xFFFFFFFF, 0x00000000, 0x80402010, 0xFF000000, 0xFFFF0000,
    0x00000000, 0xFF00FF00, 0x7F7F7F7F, 0x01010101, 0xFF0000FF,
    0xFF123456, 0xC0C00000, 0x00000000, 0xFFFFFFFF, 0x40302010,
};
const TextureView texture{texels, 5, 3};
// The same texels as pictures two and one texel wide, where the AVX2
// sampler's texel pairs meet both edges at once or cannot be made at all.
const TextureView narrowTextures[] = {{texels, 2, 7}, {texels, 1, 15}, {texels, 15, 1}};

// Coordinates in 1/256 texel: on texel centres, between them, on the
// borders, just inside and just outside them, and far beyond.
const std::vector<int32_t> edgeCoordinates = {
    0, 1, 127, 128, 255, 256, 383, 511, 512, 767, 768, 1023, 1024, 1025, 1279, 1280,
    -1, -2, -255, -256, -257, -512, 4 * 256 - 1, 4 * 256 + 1, 2 * 256 - 1, 2 * 256 + 1,
    -2 * 256, 5 * 256, 3 * 256 + 255, 1 << 20, -(1 << 20),
};

} // namespace

TEST(SpanKernels, TheBestLevelIsSupportedAndScalarAlwaysIs)
{
    EXPECT_TRUE(simdLevelSupported(SimdLevel::Scalar));
    EXPECT_TRUE(simdLevelSupported(bestSimdLevel()));
    Rasterizer raster;
    EXPECT_EQ(raster.simdLevel(), bestSimdLevel());
    EXPECT_TRUE(raster.setSimdLevel(SimdLevel::Scalar));
    EXPECT_EQ(raster.simdLevel(), SimdLevel::Scalar);
}

TEST(SpanKernels, VectorSamplersMatchTheScalarOneOnTheEdgeCases)
{
    // Every pair of edge coordinates, in runs of every length up to 19 so
    // that each vector width's tail is covered, plain and tinted.
    std::vector<int32_t> sf, tf;
    for (int32_t s : edgeCoordinates)
        for (int32_t t : edgeCoordinates) {
            sf.push_back(s);
            tf.push_back(t);
        }
    for (const TextureView& view : {texture, narrowTextures[0], narrowTextures[1], narrowTextures[2]})
        for (SimdLevel level : vectorLevels) {
            if (!simdLevelSupported(level))
                continue;
            for (uint32_t tint : {0xFFFFFFFFu, 0x80FF4000u, 0x00000000u, 0xFF7F7F7Fu}) {
                SCOPED_TRACE(testing::Message() << simdLevelName(level) << " tint " << std::hex << tint << std::dec
                                                << " texture " << view.width << " x " << view.height);
                for (size_t first = 0; first < sf.size(); first += 19) {
                    const int count = static_cast<int>(std::min<size_t>(1 + first % 19, sf.size() - first));
                    uint32_t expected[19], actual[19];
                    sampleBilinearSpan(SimdLevel::Scalar, view, &sf[first], &tf[first], count, tint, expected);
                    sampleBilinearSpan(level, view, &sf[first], &tf[first], count, tint, actual);
                    ASSERT_EQ(std::memcmp(expected, actual, count * 4), 0) << "from " << first;
                }
            }
        }
}

TEST(SpanKernels, ScalarSamplerWeighsAndClampsTexels)
{
    uint32_t out[4];
    // On a texel centre, halfway to the next, and far outside the corner.
    const int32_t sf[4] = {256, 128, -5000, 6 * 256};
    const int32_t tf[4] = {0, 0, -5000, 9 * 256};
    sampleBilinearSpan(SimdLevel::Scalar, texture, sf, tf, 4, 0xFFFFFFFF, out);
    EXPECT_EQ(out[0], texels[1]);
    EXPECT_EQ(out[1], 0x80808080u); // white and clear, rounded up
    EXPECT_EQ(out[2], texels[0]);
    EXPECT_EQ(out[3], texels[14]);
}

TEST(SpanKernels, VectorBlendMatchesTheScalarOne)
{
    // Sources with alpha 0 (clear and, though not premultiplied, coloured),
    // 1, 128, 254 and 255 over every kind of frame pixel.
    const uint32_t sources[] = {0x00000000, 0x00FFFFFF, 0x01010101, 0x80808080, 0x80402000,
                                0xFEFEFEFE, 0xFF000000, 0xFFFFFFFF, 0xFF123456};
    const uint32_t frame[] = {0x00000000, 0xFFFFFFFF, 0xFF101418, 0x80FF0000, 0x7F7F7F7F};
    std::vector<uint32_t> src, dest;
    for (uint32_t s : sources)
        for (uint32_t d : frame) {
            src.push_back(s);
            dest.push_back(d);
        }
    for (SimdLevel level : vectorLevels) {
        if (!simdLevelSupported(level))
            continue;
        SCOPED_TRACE(simdLevelName(level));
        for (int count : {1, 3, 4, 7, 8, 9, static_cast<int>(src.size())}) {
            std::vector<uint32_t> expected = dest, actual = dest;
            blendOverSpan(SimdLevel::Scalar, expected.data(), src.data(), count);
            blendOverSpan(level, actual.data(), src.data(), count);
            EXPECT_EQ(expected, actual) << count;
        }
    }
    // The scalar form itself: clear leaves the frame, opaque replaces it.
    uint32_t pixel[3] = {0xFF336699, 0xFF336699, 0xFF000000};
    const uint32_t over[3] = {0x00000000, 0xFF010203, 0x80808080};
    blendOverSpan(SimdLevel::Scalar, pixel, over, 3);
    EXPECT_EQ(pixel[0], 0xFF336699u);
    EXPECT_EQ(pixel[1], 0xFF010203u);
    EXPECT_EQ(pixel[2], 0xFF808080u);
}

TEST(SpanKernels, VectorTexelCoordinatesMatchTheScalarOnes)
{
    // Spans in perspective, reaching past both ends of the texture, a span
    // through w = 0 (division by zero) and one of NaN.
    const SpanPlanes spans[] = {
        {1.0f, 0.0f, 0.0f, 0.25f, 2.0f, 0.0f},
        {0.5f, -0.01f, -3.0f, 0.7f, 1.5f, -0.2f},
        {1e-3f, -1e-4f, 10.0f, 5.0f, -10.0f, 3.0f},
        {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {std::nanf(""), 0.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (SimdLevel level : vectorLevels) {
        if (!simdLevelSupported(level))
            continue;
        SCOPED_TRACE(simdLevelName(level));
        for (const SpanPlanes& span : spans)
            for (int first : {0, 5, 1000}) {
                alignas(32) int32_t sExpected[24], tExpected[24], sActual[24], tActual[24];
                texelCoordinatesSpan(SimdLevel::Scalar, span, texture, first, 21, sExpected, tExpected);
                texelCoordinatesSpan(level, span, texture, first, 21, sActual, tActual);
                EXPECT_EQ(std::memcmp(sExpected, sActual, 21 * 4), 0) << first;
                EXPECT_EQ(std::memcmp(tExpected, tActual, 21 * 4), 0) << first;
            }
    }
}

TEST(SpanKernels, WholeFrameIsTheSameAtEveryLevel)
{
    // Pictures in perspective, magnified and minified, tinted, blended over
    // and replacing, drawn once per level.
    std::vector<uint32_t> picture(48 * 29);
    for (int i = 0; i < 48 * 29; ++i) {
        const uint32_t a = (i % 48 < 2 || i / 48 > 26) ? 100 : 255;
        picture[i] = packArgb(a, mul255(i * 13 & 255, a), mul255(i * 7 & 255, a), mul255(i & 255, a));
    }
    auto draw = [&](SimdLevel level) {
        TestCanvas canvas(200, 120);
        EXPECT_TRUE(canvas.raster.setSimdLevel(level));
        canvas.raster.clearViewport(ClearColor, 0xFF101418, 1.0f, 0);
        canvas.raster.setTexture(0, TextureArgb8888, 48, 29, picture.data());
        canvas.raster.setTextureFilter(0, FilterBilinear);
        canvas.raster.blendEnable();
        canvas.raster.setSrcBlend(BlendOne);
        canvas.raster.setDestBlend(BlendInvSrcAlpha);
        canvas.setWorld(TestMatrix::rotationY(0.6f));
        canvas.drawPixelRect(10, 5, 190, 115, -0.2f, -0.1f, 1.2f, 1.1f);
        canvas.setWorld(TestMatrix::identity());
        canvas.raster.setDiffuse(0xA0A08040);
        canvas.drawPixelRect(20.3f, 30.7f, 41.1f, 47.9f);
        const Rasterizer::Vertex shaded[4] = {
            {canvas.worldX(100), canvas.worldY(110), 0, 0, 1, 0xFFFF0000},
            {canvas.worldX(180), canvas.worldY(110), 0, 1, 1, 0x80008000},
            {canvas.worldX(180), canvas.worldY(60), 0, 1, 0, 0xFF0000FF},
            {canvas.worldX(100), canvas.worldY(60), 0, 0, 0, 0x00000000}};
        canvas.raster.drawQuad(shaded);
        canvas.raster.blendDisable();
        canvas.drawPixelRect(150, 2, 198, 20, 0.0f, 0.0f, 5.0f, 3.0f);
        const uint32_t* pixels = canvas.frame().pixels();
        return std::vector<uint32_t>(pixels, pixels + 200 * 120);
    };
    const std::vector<uint32_t> scalar = draw(SimdLevel::Scalar);
    for (SimdLevel level : vectorLevels) {
        if (simdLevelSupported(level)) {
            EXPECT_TRUE(draw(level) == scalar) << simdLevelName(level);
        }
    }
}
