// test-labels: render-window
#include "platform/ie/ManualThreadQueue.h"
#include "render/Bitmap.h"
#include "render/BitmapManager.h"
#include "render/BitmapSlice.h"
#include "render/Window.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::RecordingTexture;
using tesvara::test::RecordingWindow;

namespace {

// Bitmaps live under the loader, whose deletions are jobs of the program's
// queue.
class WindowDrawing : public ::testing::Test {
protected:
    // The queue is a member, so it already exists when the loader starts and is still there for
    // TearDown.
    void SetUp() override { startBitmapLoader(); }
    // By now the test body's own bitmap references are gone, so the deletions they queued are run
    // here and do not leak into the next test, where the live texture count is expected to start
    // at zero.
    void TearDown() override { queue.runUntilIdle(); }

    ManualThreadQueue queue;
};

// Googletest names a suite after the identifier given to TEST_F, so the alias reports the texture
// tests as a suite of their own while sharing the fixture.
typedef WindowDrawing WindowTextures;

// Takes two opposite corners, not a position and a size, and puts them at depth 0. The second
// corner may lie left of or above the first, which the tests of inverted pieces use.
Quad corners(float x0, float y0, float x1, float y1)
{
    Quad quad;
    quad.setCorners(x0, y0, x1, y1, 0.0f);
    return quad;
}

// Compares exactly, corner by corner, so the order of the corners counts as well. That works
// because the coordinates used here are small whole numbers, which floats hold without rounding.
void expectQuad(const Quad& actual, const Quad& expected, const std::string& what)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actual.corners[i].x, expected.corners[i].x) << what << " corner " << i;
        EXPECT_EQ(actual.corners[i].y, expected.corners[i].y) << what << " corner " << i;
        EXPECT_EQ(actual.corners[i].z, expected.corners[i].z) << what << " corner " << i;
    }
}

void expectTexQuad(const TexQuad& actual, const TexQuad& expected, const std::string& what)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actual.corners[i].x, expected.corners[i].x) << what << " corner " << i;
        EXPECT_EQ(actual.corners[i].y, expected.corners[i].y) << what << " corner " << i;
    }
}

// A slice over the whole of a fresh bitmap.
BitmapSlice wholeSlice(int width, int height)
{
    return BitmapSlice(Bitmap::create(width, height));
}

TEST_F(WindowDrawing, StrokeRectDrawsFourEdgesInside)
{
    RecordingWindow window(200, 100);
    window.strokeRect(0, 0, 10, 4);
    const std::vector<DrawCall> quads = window.callsOf(DrawCall::drawQuad);
    // The upright edges take the full height and the level ones only the 8 pixels between them.
    // Each border pixel is thus painted once, 4 + 4 + 8 + 8 = 24 in all, and a translucent colour
    // would not darken at the corners.
    const Rect expected[] = {{0, 0, 1, 4}, {9, 0, 1, 4}, {1, 0, 8, 1}, {1, 3, 8, 1}};
    // Asserted before the loop indexes the vector; the other tests guard their draws the same way.
    ASSERT_EQ(quads.size(), 4u);
    for (int i = 0; i < 4; ++i)
        expectQuad(quads[i].quad, Quad::fromRect(expected[i], 0), "edge " + std::to_string(i));
}

TEST_F(WindowDrawing, Slice9DrawsNinePiecesInOrder)
{
    RecordingWindow window(200, 100);
    // The insets are left 10, top 5, right 20 and bottom 5. In a target of 100 by 50 the right
    // column therefore starts at 100 - 20 = 80 and the bottom row at 50 - 5 = 45.
    const BitmapSlice9 slice(wholeSlice(40, 30), 10, 5, 20, 5);
    window.drawSlice9(0, 0, 100, 50, slice);

    const struct {
        Quad quad;
        BitmapSlice9::Piece piece;
        const char* name;
    } expected[] = {
        {corners(0, 0, 10, 5), BitmapSlice9::TopLeft, "top-left"},
        {corners(80, 0, 100, 5), BitmapSlice9::TopRight, "top-right"},
        {corners(80, 45, 100, 50), BitmapSlice9::BottomRight, "bottom-right"},
        {corners(0, 45, 10, 50), BitmapSlice9::BottomLeft, "bottom-left"},
        {corners(10, 0, 80, 5), BitmapSlice9::TopEdge, "top edge"},
        {corners(10, 45, 80, 50), BitmapSlice9::BottomEdge, "bottom edge"},
        {corners(0, 5, 10, 45), BitmapSlice9::LeftEdge, "left edge"},
        {corners(80, 5, 100, 45), BitmapSlice9::RightEdge, "right edge"},
        {corners(10, 5, 80, 45), BitmapSlice9::Centre, "centre"},
    };
    const std::vector<DrawCall> draws = window.callsOf(DrawCall::drawBitmap);
    ASSERT_EQ(draws.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        expectQuad(draws[i].quad, expected[i].quad, expected[i].name);
        // The expected texture corners come from the slice itself, looked up by piece. This checks
        // that each part of the image lands in its place, not how the slice was cut.
        expectTexQuad(draws[i].texQuad, slice.pieces[expected[i].piece], expected[i].name);
        EXPECT_EQ(draws[i].bitmap, slice.bitmap.get());
    }

    // Smaller than the insets: all nine are still drawn, nothing clamped.
    window.clearCalls();
    // The right column now starts at 20 - 20 = 0 and the bottom row at 6 - 5 = 1, so the centre
    // runs backwards from (10, 5) to (0, 1).
    window.drawSlice9(0, 0, 20, 6, slice);
    const std::vector<DrawCall> small = window.callsOf(DrawCall::drawBitmap);
    ASSERT_EQ(small.size(), 9u);
    expectQuad(small[8].quad, corners(10, 5, 0, 1), "inverted centre");
}

TEST_F(WindowDrawing, Slice3DrawsCapsAndMiddle)
{
    RecordingWindow window(200, 100);
    const BitmapSlice piece = wholeSlice(10, 30);
    const struct {
        bool vertical;
        float x, y, w, h;
        Quad quads[3];
    } cases[] = {
        {true, 5, 10, 10, 40, {corners(5, 10, 15, 18), corners(5, 18, 15, 42), corners(5, 42, 15, 50)}},
        {false, 5, 10, 60, 30, {corners(5, 10, 13, 40), corners(13, 10, 57, 40), corners(57, 10, 65, 40)}},
        // Shorter than both caps: the middle comes out inverted.
        {true, 0, 0, 10, 12, {corners(0, 0, 10, 8), corners(0, 8, 10, 4), corners(0, 4, 10, 12)}},
    };
    for (const auto& c : cases) {
        // The cap is 8 long along the chosen axis. Upright at y 10 and 40 high, the caps take 10
        // to 18 and 42 to 50. With a height of 12 the second cap starts at 4, before the first
        // ends at 8, and the middle runs from 8 back to 4.
        const BitmapSlice3 slice(piece, 8, c.vertical);
        window.clearCalls();
        window.drawSlice3(c.x, c.y, c.w, c.h, slice);
        const std::vector<DrawCall> draws = window.callsOf(DrawCall::drawBitmap);
        ASSERT_EQ(draws.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const std::string what = std::string(c.vertical ? "vertical" : "horizontal") +
                                     " h" + std::to_string(c.h) + " piece " + std::to_string(i);
            expectQuad(draws[i].quad, c.quads[i], what);
            expectTexQuad(draws[i].texQuad, slice.pieces[i], what);
        }
    }
}

TEST_F(WindowDrawing, PiecesAndBitmapsAtTheirOwnSize)
{
    RecordingWindow window(200, 100);
    BitmapSlice piece = wholeSlice(16, 8);
    // Narrows the slice to part of its bitmap. Width and height are separate fields and have to be
    // set to match: 14 - 2 = 12 and 7 - 3 = 4.
    piece.corners.set(2, 3, 14, 7);
    piece.width = 12;
    piece.height = 4;

    window.drawSliceAt(30, 40, piece);
    window.drawSliceQuad(corners(1, 2, 3, 4), piece);
    const BitmapRef bitmap = Bitmap::create(20, 10);
    window.drawBitmapAt(5, 6, bitmap);
    // The matrix load is recorded as call 0 and happens once for all three draws, which is why the
    // checks below index from 1.
    ASSERT_EQ(window.sequence(), "loadMatrix drawBitmap drawBitmap drawWholeBitmap");
    // Drawing at a point uses the slice's own size, 30 + 12 = 42 and 40 + 4 = 44, while the quad
    // variant below ignores that size.
    expectQuad(window.calls[1].quad, corners(30, 40, 42, 44), "slice at");
    expectTexQuad(window.calls[1].texQuad, piece.corners, "slice at");
    expectQuad(window.calls[2].quad, corners(1, 2, 3, 4), "slice quad");
    expectTexQuad(window.calls[2].texQuad, piece.corners, "slice quad");
    expectQuad(window.calls[3].quad, corners(5, 6, 25, 16), "bitmap at");
    EXPECT_EQ(window.calls[3].bitmap, bitmap.get());

    // Nothing to draw: no call at all.
    window.clearCalls();
    window.drawSliceAt(0, 0, BitmapSlice());
    window.drawSliceQuad(corners(0, 0, 1, 1), BitmapSlice());
    window.drawBitmapAt(0, 0, BitmapRef());
    EXPECT_EQ(window.sequence(), "");
}

TEST_F(WindowTextures, OneTexturePerBitmapUntilReleased)
{
    // The counter is static and shared by all tests, so the absolute counts below hold only if
    // nothing is left over from an earlier one.
    ASSERT_EQ(RecordingTexture::liveCount, 0);
    RecordingWindow window(200, 100);
    BitmapRef first = Bitmap::create(4, 4);
    BitmapRef second = Bitmap::create(8, 2);

    window.drawBitmapAt(0, 0, first);
    window.drawBitmapAt(0, 0, first);
    window.drawBitmap(corners(0, 0, 1, 1), second);
    // Three draws but two bitmaps: the second draw of the same bitmap has to reuse its texture.
    EXPECT_EQ(RecordingTexture::liveCount, 2);
    EXPECT_EQ(window.textures(), (std::set<Bitmap*>{first.get(), second.get()}));
    ASSERT_NE(first->texture(), nullptr);
    EXPECT_EQ(first->texture()->window, &window);
    EXPECT_EQ(first->texture()->bitmap, first.get());

    // New pixels are uploaded to the same texture.
    BitmapTexture* texture = first->texture();
    // Sixteen values for the 4 by 4 pixels of the bitmap.
    const uint32_t pixels[16] = {0};
    first->setPixels(pixels, 4);
    EXPECT_EQ(static_cast<RecordingTexture*>(texture)->invalidations, 1);

    // Both bitmaps are still referenced here, so their texture pointers can be seen to turn null
    // instead of dangling.
    window.releaseTextures();
    EXPECT_EQ(RecordingTexture::liveCount, 0);
    EXPECT_TRUE(window.textures().empty());
    EXPECT_EQ(first->texture(), nullptr);
    EXPECT_EQ(second->texture(), nullptr);

    // Drawn again: a new texture. Deleting the bitmap (here: released and
    // pushed out of the loader's reuse list) deletes it and takes the bitmap
    // out of the set.
    window.drawBitmapAt(0, 0, second);
    EXPECT_EQ(window.textures().size(), 1u);
    second.reset();
    first.reset();
    for (int i = 0; i < 16; ++i)
        Bitmap::create(1, 1);
    // Dropping the last reference only queues the deletion. Until the queue has run, the texture
    // may still be alive and the bitmap still in the window's set.
    queue.runUntilIdle();
    EXPECT_TRUE(window.textures().empty());
    EXPECT_EQ(RecordingTexture::liveCount, 0);
}

TEST_F(WindowTextures, ABitmapNotLoadedGetsNoTexture)
{
    RecordingWindow window(200, 100);
    // As a bitmap still on its way looks to the window.
    BitmapRef pending = Bitmap::create(4, 4);
    // Set after creation, because a bitmap made by create() can be drawn straight away, as the
    // other tests show.
    pending->setStateForTesting(Bitmap::New);
    window.drawBitmapAt(0, 0, pending);
    EXPECT_EQ(pending->texture(), nullptr);
    EXPECT_TRUE(window.textures().empty());
    EXPECT_EQ(window.sequence(), "");
}

TEST_F(WindowTextures, AWindowGoneLeavesNoTextureBehind)
{
    BitmapRef bitmap = Bitmap::create(4, 4);
    {
        RecordingWindow window(200, 100);
        // Must be set before the window dies at the end of this block. The bitmap outlives the
        // window, so a texture left in place would keep pointing at a destroyed one.
        window.releasesTexturesOnDestruction = false; // a careless back end
        window.drawBitmapAt(0, 0, bitmap);
        ASSERT_NE(bitmap->texture(), nullptr);
    }
    EXPECT_EQ(bitmap->texture(), nullptr);
    EXPECT_EQ(RecordingTexture::liveCount, 0);

    // The next window makes its own.
    RecordingWindow next(200, 100);
    next.drawBitmapAt(0, 0, bitmap);
    ASSERT_NE(bitmap->texture(), nullptr);
    // A leftover texture would show the old window here.
    EXPECT_EQ(bitmap->texture()->window, &next);
}

TEST(WindowEffects, GpuLevelOfTheDriver)
{
    // The rows mark the edges of the match. The vendor has to be exactly "NVIDIA Corporation",
    // case included. The number has to end its word or carry just an M: "GeForce 9800" gives 3,
    // but "GeForce 9800/PCI" and "8800GT" give 1. Whatever is not recognised, empty strings
    // included, falls back to 1.
    const struct {
        const char* vendor;
        const char* renderer;
        int level;
    } cases[] = {
        {"NVIDIA Corporation", "GeForce 8800 GTX/PCI/SSE2", 3},
        {"NVIDIA Corporation", "GeForce 8800M GTS", 3},
        {"NVIDIA Corporation", "GeForce 9800", 3},
        {"NVIDIA Corporation", "8800", 3},
        {"NVIDIA Corporation", "GeForce 8800GT/PCI/SSE2", 1},
        {"NVIDIA Corporation", "GeForce 9800/PCI", 1},
        {"NVIDIA Corporation", "GeForce 7800 GTX", 1},
        {"NVIDIA", "GeForce 8800 GTX", 1},
        {"nvidia Corporation", "GeForce 8800 GTX", 1},
        {"ATI Technologies Inc.", "Radeon 8800 Series", 1},
        {"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", 1},
        {"", "", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Window::gpuEffectsLevel(c.vendor, c.renderer), c.level) << c.vendor << " / " << c.renderer;
}

} // namespace
