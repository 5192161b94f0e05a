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
        EXPECT_EQ(decoded.size.x, c.contentWidth);
        EXPECT_EQ(decoded.size.y, c.contentHeight);
        EXPECT_EQ(decoded.stride, c.stride);
        // The content sits at the top-left; the padding is transparent black.
        const int lastX = int(c.contentWidth) - 1, lastY = int(c.contentHeight) - 1;
        EXPECT_TRUE(decoded.at(lastX, lastY).near(Bgra{0, 128, 255, 255}, 4)) << decoded.at(lastX, lastY);
        if (c.stride > lastX + 1) {
            EXPECT_EQ(decoded.at(lastX + 1, lastY), (Bgra{0, 0, 0, 0}));
        }
        if (c.rows > lastY + 1) {
            EXPECT_EQ(decoded.at(c.stride - 1, c.rows - 1), (Bgra{0, 0, 0, 0}));
        }
    }
}

} // namespace
