// test-labels: render-bitmaps
#include "platform/shim/image/AreaScaler.h"

#include <gtest/gtest.h>

#include <vector>

using tesvara::shim::AreaScaler;

namespace {

// One channel value per pixel, the same in B, G, R and A.
std::vector<uint8_t> greyRow(const std::vector<int>& values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.insert(out.end(), {uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v)});
    return out;
}

std::vector<int> channel(const std::vector<uint8_t>& pixels, int c)
{
    std::vector<int> out;
    for (size_t i = c; i < pixels.size(); i += 4)
        out.push_back(pixels[i]);
    return out;
}

TEST(AreaScaler, AveragesTheAreaEachPixelCovers)
{
    struct Case {
        std::vector<int> source;
        int targetWidth;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{0, 100, 200, 40}, 2, {50, 120}},
        // Three into two: each target pixel takes one whole and half of the middle.
        {{0, 90, 180}, 2, {30, 150}},
        {{10, 20, 30, 40, 50}, 1, {30}},
        // Enlarging repeats pixels.
        {{10, 200}, 4, {10, 10, 200, 200}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> source = greyRow(c.source);
        std::vector<uint8_t> target(c.targetWidth * 4, 0xEE);
        AreaScaler::scale(source.data(), int(c.source.size()), 1, source.size(), target.data(),
                          c.targetWidth, 1, target.size());
        EXPECT_EQ(channel(target, 0), c.expected);
        EXPECT_EQ(channel(target, 3), c.expected);
    }
}

TEST(AreaScaler, ScalesBothAxesAndKeepsStrides)
{
    // 4x4 quadrants of 0, 40, 80, 120, stored with 8 bytes of padding per row.
    const int stride = 4 * 4 + 8;
    std::vector<uint8_t> source(stride * 4, 0xCC);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                source[y * stride + x * 4 + c] = uint8_t(((y / 2) * 2 + x / 2) * 40);
    const int targetStride = 2 * 4 + 4;
    std::vector<uint8_t> target(targetStride * 2, 0xEE);
    AreaScaler::scale(source.data(), 4, 4, stride, target.data(), 2, 2, targetStride);
    EXPECT_EQ(target[0], 0);
    EXPECT_EQ(target[4], 40);
    EXPECT_EQ(target[targetStride], 80);
    EXPECT_EQ(target[targetStride + 4], 120);
    EXPECT_EQ(target[8], 0xEE) << "padding after the row is left alone";
}

TEST(AreaScaler, ColourNeverExceedsAlpha)
{
    // Premultiplied pixels whose rounded averages could otherwise pass alpha.
    const std::vector<uint8_t> source = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 2};
    std::vector<uint8_t> target(4);
    AreaScaler::scale(source.data(), 3, 1, source.size(), target.data(), 1, 1, target.size());
    EXPECT_LE(target[0], target[3]);
    EXPECT_LE(target[2], target[3]);
}

} // namespace
