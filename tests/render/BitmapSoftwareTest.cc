// test-labels: render-bitmaps threads
// Software rendering is never switched off again in a process, so these
// tests run in a program of their own.
#include "render/SoftwareRendering.h"
#include "support/BitmapLoaderFixture.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

class BitmapSoftwareTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        setSoftwareRendering(1);
        BitmapLoaderFixture::SetUp();
    }
};

TEST_F(BitmapSoftwareTest, BuffersHavePowerOfTwoSides)
{
    int stride = 0;
    int rows = 0;
    uint32_t* pixels = Bitmap::allocatePixels(100, 60, true, stride, &rows);
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(128, stride);
    EXPECT_EQ(64, rows);
    // The padding is there to be written (checked by the address sanitizer).
    pixels[128 * 64 - 1] = 1;
    BitmapRef bitmap = Bitmap::fromPixels(pixels, 100, 60, stride);
    bitmap->clearPixels();
    EXPECT_EQ(0u, bitmap->pixels()[128 * 64 - 1]);

    BitmapRef created = Bitmap::create(100, 60);
    EXPECT_EQ(100.0f, created->width());
    EXPECT_EQ(60.0f, created->height());
    EXPECT_EQ(128, created->stride());
    created->pixels()[128 * 64 - 1] = 7;
    created->clearPixels();
    EXPECT_EQ(0u, created->pixels()[128 * 64 - 1]);

    // Rows are copied at the bitmap's stride.
    std::vector<uint32_t> source(100 * 60);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint32_t>(i);
    created->setPixels(source.data(), 100);
    EXPECT_EQ(100u, created->pixels()[128]);
    EXPECT_EQ(5999u, created->pixels()[128 * 59 + 99]);
    EXPECT_EQ(0u, created->pixels()[100]);
}

TEST_F(BitmapSoftwareTest, DownloadedImagesArePaddedToPowersOfTwo)
{
    server.serve("/100x60.png",
                 encodePng(100, 60, std::vector<Rgba>(100 * 60, Rgba{0, 255, 0, 255})),
                 "image/png");
    BitmapRef bitmap = Bitmap::load(server.url("/100x60.png"));
    ASSERT_TRUE(runQueueUntil(queue, [&] { return bitmap->state() != Bitmap::New; }));
    ASSERT_EQ(Bitmap::Loaded, bitmap->state());
    EXPECT_EQ(100.0f, bitmap->width());
    EXPECT_EQ(60.0f, bitmap->height());
    EXPECT_EQ(128, bitmap->stride());
    EXPECT_EQ(0xFF00FF00u, bitmap->pixels()[128 * 59 + 99]);
    // Outside the picture the buffer is transparent.
    EXPECT_EQ(0u, bitmap->pixels()[128 * 59 + 100]);
    EXPECT_EQ(0u, bitmap->pixels()[128 * 63 + 127]);
    bitmap->clearPixels();
    EXPECT_EQ(0u, bitmap->pixels()[128 * 59 + 99]);
}

} // namespace
