// test-labels: render-bitmaps
// The software-rendering flag is never cleared once set, so these tests run
// in a process of their own.
#include "platform/win/ImageDecode.h"
#include "render/SoftwareRendering.h"
#include "support/DecodedPixels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Checks the process-wide software-rendering flag and what it does to decoded images: the pixel
// buffer grows to power-of-two sides, with the picture at the top left and clear padding around
// it. The flag cannot be switched off again, so this test has to run before the others, which
// gtest's default order of definition gives. The other tests set the flag themselves and can be
// run alone.
TEST(SoftwareRendering, FlagIsNeverCleared)
{
    EXPECT_FALSE(isSoftwareRendering());
    setSoftwareRendering(0);
    EXPECT_FALSE(isSoftwareRendering());
    setSoftwareRendering(1);
    EXPECT_TRUE(isSoftwareRendering());
    setSoftwareRendering(0);
    EXPECT_TRUE(isSoftwareRendering());
}

TEST(SoftwareRendering, BuffersHavePowerOfTwoSides)
{
    setSoftwareRendering(1);
    struct Case {
        int width, height;
        Vec2 max;
        float contentWidth, contentHeight;
        int stride, rows;
    };
    // 300 x 200 goes into 512 x 256. 4000 x 1000 is first scaled by 2048 / 4000 = 0.512 to 2048 x
    // 512, whose sides are powers of two already, so it gets no padding.
    const Case cases[] = {
        {300, 200, Vec2(2048, 2048), 300, 200, 512, 256},
        {4000, 1000, Vec2(2048, 2048), 2048, 512, 2048, 512},
        {100, 60, Vec2(2048, 2048), 100, 60, 128, 64},
        {64, 64, Vec2(2048, 2048), 64, 64, 64, 64},
    };
    const Rgba orange{255, 128, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const DecodedPixels decoded = decodePixels(encodeSolidJpeg(c.width, c.height, orange), c.max);
        ASSERT_TRUE(decoded.ok());
        // The reported size is that of the picture; the padded width is seen in the stride alone.
        EXPECT_EQ(decoded.size.x, c.contentWidth);
        EXPECT_EQ(decoded.size.y, c.contentHeight);
        EXPECT_EQ(decoded.stride, c.stride);
        // The content sits at the top-left; the padding is transparent black.
        const int lastX = int(c.contentWidth) - 1, lastY = int(c.contentHeight) - 1;
        // The last pixel of the picture, in BGRA order. JPEG is lossy, hence the tolerance of 4.
        EXPECT_TRUE(decoded.at(lastX, lastY).near(Bgra{0, 128, 255, 255}, 4)) << decoded.at(lastX, lastY);
        // Skipped where the picture fills the buffer's width, as with 64 x 64, since there is no
        // padding pixel to read.
        if (c.stride > lastX + 1) {
            EXPECT_EQ(decoded.at(lastX + 1, lastY), (Bgra{0, 0, 0, 0}));
        }
        if (c.rows > lastY + 1) {
            // The far corner of the buffer, for 300 x 200 the pixel at 511, 255.
            EXPECT_EQ(decoded.at(c.stride - 1, c.rows - 1), (Bgra{0, 0, 0, 0}));
        }
    }
}

} // namespace

TEST(SoftwareRendering, FullSizePngDecodesIntoItsPaddedBuffer)
{
    setSoftwareRendering(1);
    // 3x3, decoded straight into rows of 4 pixels: each row premultiplied in
    // place, the padding left transparent.
    const Rgba half{200, 100, 50, 128}, clear{10, 20, 30, 0}, grey{128, 128, 128, 255};
    const std::vector<Rgba> pixels = {half, grey, clear, grey, half, grey, clear, grey, half};
    const DecodedPixels decoded = decodePixels(encodePng(3, 3, pixels));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.stride, 4);
    // 200, 100 and 50 at alpha 128 become 100, 50 and 25, stored blue first.
    const Bgra halfPremultiplied{25, 50, 100, 128}, greyPixel{128, 128, 128, 255}, none{0, 0, 0, 0};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Bgra expected = none;
            // The fourth column and the fourth row are padding and stay clear, so all 16 pixels
            // are checked.
            if (x < 3 && y < 3) {
                const Rgba& p = pixels[y * 3 + x];
                expected = p.a == 128 ? halfPremultiplied : p.a == 0 ? none : greyPixel;
            }
            EXPECT_EQ(decoded.at(x, y), expected) << x << "," << y;
        }
}
