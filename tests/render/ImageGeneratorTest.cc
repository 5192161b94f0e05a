// test-labels: platform-window
#include "render/Bitmap.h"
#include "render/ImageGenerator.h"

#include <gtest/gtest.h>

using namespace tesvara;

TEST(ImageGenerator, PackColor)
{
    const struct {
        float r, g, b, a;
        uint32_t pixel;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00u},
        {2.0f, 0.0f, 0.0f, 1.0f, 0xFFFF0000u},
        {0.0f, 0.0f, 0.0f, 0.0f, 0x00000000u},
        {0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(packColor(c.r, c.g, c.b, c.a), c.pixel) << c.r << " " << c.g << " " << c.b << " " << c.a;
}

TEST(ImageGenerator, GreyGradient)
{
    // Noise alone: grey 0 to 2, opaque.
    BitmapRef noise = Bitmap::createGreyGradient(4, 3, 0, 0);
    ASSERT_TRUE(noise);
    EXPECT_EQ(noise->width(), 4);
    EXPECT_EQ(noise->height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t pixel = noise->pixels()[y * noise->stride() + x];
            uint32_t v = pixel & 0xFF;
            EXPECT_EQ(pixel >> 24, 0xFFu);
            EXPECT_EQ(pixel & 0xFFFFFF, v * 0x010101u);
            EXPECT_LE(v, 2u);
        }

    // White to black: the top row near white, the bottom row near black.
    BitmapRef ramp = Bitmap::createGreyGradient(32, 64, 1, 0);
    ASSERT_TRUE(ramp);
    EXPECT_GE(ramp->pixels()[0] & 0xFF, 253u);
    EXPECT_LE(ramp->pixels()[63 * ramp->stride() + 5] & 0xFF, 8u);
    EXPECT_FALSE(Bitmap::createGreyGradient(0, 5, 0, 1));
}
