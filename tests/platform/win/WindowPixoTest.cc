// test-labels: platform-window
#include "platform/win/BitmapTexturePixo.h"
#include "platform/win/WindowPixo.h"
#include "render/Bitmap.h"
#include "render/SoftwareRendering.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace tesvara;

namespace {

// Checks how the software window batches quads and how bitmaps reach the rasteriser as textures
// with power-of-two sides. StreamWindow opens its frame buffer directly, without being shown, and
// notes the vertex count of each flush, so a test can read the batching from the list. Pending
// vertices stay in the window until a flush, which is why some checks come before endFrame.
class FixedScreen : public Screen {
public:
    Rect frame() override { return Rect(0, 0, 64, 64); }
};

// Records the stream draw calls.
class StreamWindow : public WindowPixo {
public:
    StreamWindow() : WindowPixo(boost::shared_ptr<Screen>(new FixedScreen)) { openFrameBuffer(64, 64); }
    std::vector<int> streamCalls;

protected:
    // Forwards to the base after recording, so the quads are still rasterised.
    void drawStream(int count) override
    {
        streamCalls.push_back(count);
        WindowPixo::drawStream(count);
    }
};

} // namespace

TEST(WindowPixo, QuadsOfOneBitmapAreStreamedInCallsOfAtMost256Vertices)
{
    StreamWindow window;
    window.setViewport(64, 64);
    BitmapRef bitmap = Bitmap::create(16, 16);
    Quad quad = Quad::fromRect(Rect(-0.5f, -0.5f, 1.0f, 1.0f), 0.0f);
    for (int i = 0; i < 70; ++i)
        window.drawBitmap(quad, bitmap);
    // 70 quads of 4 vertices make 280: 256 go out while drawing and the remaining 24 wait for
    // endFrame.
    EXPECT_EQ(window.streamCalls, (std::vector<int>{256}));
    window.endFrame();
    EXPECT_EQ(window.streamCalls, (std::vector<int>{256, 24}));

    // Another bitmap flushes first; a coloured quad flushes too.
    BitmapRef other = Bitmap::create(8, 8);
    window.drawBitmap(quad, bitmap);
    window.drawBitmap(quad, other);
    window.drawQuad(quad);
    // The two 4s are the single quads of bitmap and other; the coloured quad adds no entry of its
    // own here.
    EXPECT_EQ(window.streamCalls, (std::vector<int>{256, 24, 4, 4}));
}

TEST(WindowPixo, AnImageInSoftwareModeSitsInAPowerOfTwoBuffer)
{
    // Has to precede Bitmap::create, since the buffer's padding is settled when the bitmap is
    // allocated.
    setSoftwareRendering(1);
    BitmapRef bitmap = Bitmap::create(300, 200);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->stride(), 512);
    EXPECT_EQ(bitmap->bufferRows(), 256);

    StreamWindow window;
    window.setViewport(64, 64);
    window.drawBitmap(Quad::fromRect(Rect(-0.5f, -0.5f, 1.0f, 1.0f), 0.0f), bitmap);
    ASSERT_TRUE(window.currentTexture);
    EXPECT_EQ(window.currentTexture->textureWidth(), 512);
    EXPECT_EQ(window.currentTexture->textureHeight(), 256);
    EXPECT_FALSE(window.currentTexture->isPaddedCopy()) << "the bitmap's own buffer";
    EXPECT_EQ(window.currentTexture->texels(), bitmap->pixels());
    // No endFrame has run, so the quad's four vertices can still be read from the stream.
    ASSERT_EQ(window.vertexCount, 4);
    float maxU = 0, maxV = 0;
    for (int i = 0; i < 4; ++i) {
        maxU = std::max(maxU, window.vertexStream[i].u);
        maxV = std::max(maxV, window.vertexStream[i].v);
    }
    // The image fills just part of the buffer, so the coordinates stop at 0.5859375 and 0.78125.
    // Both are exact in a float, which allows EXPECT_EQ.
    EXPECT_EQ(maxU, 300.0f / 512.0f);
    EXPECT_EQ(maxV, 200.0f / 256.0f);
}

// A bitmap allocated before software rendering started (a launch with "all",
// then one with "software") keeps its tight buffer; the rasteriser gets a
// padded copy rather than reading past it.
TEST(WindowPixo, ATightBufferIsGivenToTheRasteriserAsAPaddedCopy)
{
    uint32_t* pixels = static_cast<uint32_t*>(std::malloc(3 * 5 * sizeof(uint32_t)));
    for (int i = 0; i < 15; ++i)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
    BitmapRef bitmap = Bitmap::fromPixels(pixels, 3, 5, 3);
    ASSERT_TRUE(bitmap);
    BitmapTexturePixo texture(nullptr, bitmap.get());
    ASSERT_TRUE(texture.isPaddedCopy());
    EXPECT_EQ(texture.textureWidth(), 4);
    EXPECT_EQ(texture.textureHeight(), 8);
    const uint32_t* texels = texture.texels();
    EXPECT_EQ(texels[0], 0xFF000001u);
    EXPECT_EQ(texels[2], 0xFF000003u);
    EXPECT_EQ(texels[3], 0u) << "padding";
    // Row 4, column 2 at the new stride of 4 is the last source pixel, index 14, holding 15.
    EXPECT_EQ(texels[4 * 4 + 2], 0xFF00000Fu);
    EXPECT_EQ(texels[5 * 4], 0u) << "padding rows";

    // New pixels reach the copy.
    const uint32_t fresh[15] = {0xFFFFFFFFu};
    bitmap->setPixels(fresh, 3);
    texture.invalidate();
    EXPECT_EQ(texture.texels()[0], 0xFFFFFFFFu);
    EXPECT_EQ(texture.texels()[1], 0u);

    TexQuad area;
    area.set(0, 0, 3, 5);
    TexQuad uv = normalizeTexQuad(*bitmap, area);
    // Coordinates are divided by the padded size, 3 / 4 and 5 / 8, not by the bitmap's 3 by 5.
    EXPECT_EQ(uv.corners[1].x, 0.75f);
    EXPECT_EQ(uv.corners[1].y, 5.0f / 8.0f);
    // The texture is a local declared after the bitmap and dies first, so the bitmap must not keep
    // a pointer to it.
    bitmap->setTexture(nullptr);
}
