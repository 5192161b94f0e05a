// test-labels: platform-window
#include "render/Bitmap.h"
#include "render/ImageGenerator.h"

#include <gtest/gtest.h>

using namespace tesvara;

TEST(ImageGenerator, PackColor)
{
    // Pixels are laid out as 0xAARRGGBB. Channels are cut off, not rounded: 0.5 * 255 = 127.5
    // gives 0x7F. Values above 1 are clamped to 0xFF, and colour is not multiplied by alpha, so
    // 0.2 stays 0x33 at alpha 0.8.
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
            // Rows are stride() pixels apart, which callers must not assume to equal the width.
            uint32_t pixel = noise->pixels()[y * noise->stride() + x];
            uint32_t v = pixel & 0xFF;
            EXPECT_EQ(pixel >> 24, 0xFFu);
            // Multiplying by 0x010101 copies the grey into the three colour channels: 2 becomes
            // 0x020202.
            EXPECT_EQ(pixel & 0xFFFFFF, v * 0x010101u);
            EXPECT_LE(v, 2u);
        }

    // White to black: the top row near white, the bottom row near black.
    BitmapRef ramp = Bitmap::createGreyGradient(32, 64, 1, 0);
    ASSERT_TRUE(ramp);
    // These are bounds and not exact levels, because noise is added to the ramp.
    EXPECT_GE(ramp->pixels()[0] & 0xFF, 253u);
    EXPECT_LE(ramp->pixels()[63 * ramp->stride() + 5] & 0xFF, 8u);
    // A zero width gives a null bitmap, so callers have to test the result before using it.
    EXPECT_FALSE(Bitmap::createGreyGradient(0, 5, 0, 1));
}

TEST(ImageGenerator, GreyGradientPixelsStayTheSame)
{
    // Fingerprints of the gradients a fresh process makes, edges and a full
    // screen included: every pixel, noise and rounding alike, must stay.
    restartGradientNoiseForTesting();
    // The noise is restarted once before the loop and not for each row, so a fingerprint can
    // depend on the rows before it. Keep the order and add new cases at the end.
    const struct {
        int width, height;
        float top, bottom;
        uint64_t fingerprint;
    } cases[] = {
        {1, 1, 0.5f, 0.5f, 0x8a36a4ff64da6034ull},
        {1, 7, 0.0f, 1.0f, 0x9b077a89b101d21eull},
        {7, 1, 1.0f, 0.0f, 0x58fcd74763f2b146ull},
        {3, 2, 0.2f, 0.9f, 0x587207f547b29259ull},
        {1280, 800, 0.12f, 0.05f, 0x528007ef0c12f541ull},
        {1019, 523, 1.0f, 0.0f, 0xca494c80803de2f4ull},
    };
    for (const auto& c : cases) {
        BitmapRef gradient = Bitmap::createGreyGradient(float(c.width), float(c.height), c.top, c.bottom);
        ASSERT_TRUE(gradient);
        // Xor followed by a wrapping multiply makes the hash depend on pixel order as well as on
        // values. Changing either constant invalidates the whole table.
        uint64_t hash = 1469598103934665603ull;
        // The walk stops at the width, so padding between rows never enters the hash.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                hash ^= gradient->pixels()[y * gradient->stride() + x];
                hash *= 1099511628211ull;
            }
        EXPECT_EQ(hash, c.fingerprint) << c.width << "x" << c.height;
    }
}
