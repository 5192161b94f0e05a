// test-labels: platform-ddraw
#include "platform/shim/raster/FormatBlit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace tesvara::shim;

namespace {

// A 3x3 source with a row pitch of 4 pixels; pixel (x, y) is 0xA0RRGGBB
// with red x, green y, blue x + 10 * y.
std::vector<uint32_t> source()
{
    std::vector<uint32_t> pixels(4 * 3, 0xDEADBEEFu);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            pixels[y * 4 + x] = 0xA0000000u | x << 16 | y << 8 | (x + 10 * y);
    return pixels;
}

} // namespace

TEST(FormatBlit, CopiesTheRectangleBetweenOffsetsAndPitchesIntoThirtyTwoBits)
{
    const std::vector<uint32_t> from = source();
    // A 4x3 destination with a pitch of 5 pixels, marked everywhere.
    std::vector<uint32_t> to(5 * 3, 0x11111111u);
    blitArgb8888ToArgb8888(to.data(), 2, 1, 5 * 4, from.data(), 1, 1, 2, 2, 4 * 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 1;
            const uint32_t expected = inside ? from[(y) * 4 + (x - 1)] : 0x11111111u;
            EXPECT_EQ(to[y * 5 + x], expected) << x << "," << y;
        }
}

TEST(FormatBlit, PacksBlueGreenRedAndDropsAlphaIntoTwentyFourBits)
{
    const std::vector<uint32_t> from = source();
    // Rows of 10 bytes: three pixels and a byte of padding that stays.
    std::vector<uint8_t> to(10 * 3, 0x77);
    blitArgb8888ToRgb888(to.data(), 0, 0, 10, from.data(), 0, 0, 3, 3, 4 * 4);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t* pixel = &to[y * 10 + x * 3];
            EXPECT_EQ(pixel[0], x + 10 * y) << "blue at " << x << "," << y;
            EXPECT_EQ(pixel[1], y) << "green";
            EXPECT_EQ(pixel[2], x) << "red";
        }
        EXPECT_EQ(to[y * 10 + 9], 0x77) << "padding of row " << y;
    }
}
