// test-labels: render-bitmaps
#include "render/BitmapSlice.h"

#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "render/BitmapManager.h"
#include "render/UiPartsTable.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Checks the rectangles that bitmap slices take from an image: named parts of the shared atlas,
// whole bitmaps, and pieces cut into three or nine. They are all in pixels of the image. A quad is
// compared by flattening its corners into a list of floats, x then y for each, so the order of the
// corners counts as well as the edges. The atlas tests need the installed folder, which the suite
// sets once before them; the cutting tests work on bare coordinates without a bitmap.
std::vector<float> coords(const TexQuad& quad)
{
    std::vector<float> values;
    for (const Vec2& corner : quad.corners) {
        values.push_back(corner.x);
        values.push_back(corner.y);
    }
    return values;
}

std::vector<float> rect(float u0, float v0, float u1, float v1)
{
    TexQuad quad;
    quad.set(u0, v0, u1, v1);
    return coords(quad);
}

// Leaves the bitmap empty, as cutting is checked by coordinates alone. pieceAt(100, 200, 10, 30)
// ends at (110, 230).
BitmapSlice pieceAt(float left, float top, float width, float height)
{
    BitmapSlice slice;
    slice.corners.set(left, top, left + width, top + height);
    slice.width = width;
    slice.height = height;
    return slice;
}

class BitmapSliceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The installed files of this build lie in its output folder.
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    }

    // Bitmaps pushed out of the reuse lists are deleted by queued jobs.
    void TearDown() override { queue.runUntilIdle(); }

    ManualThreadQueue queue;
};

TEST_F(BitmapSliceTest, EveryAtlasPieceSharesTheOneAtlasImage)
{
    const BitmapRef atlas = Bitmap::loadBundled(L"uiparts.png");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(Bitmap::Loaded, atlas->state());
    EXPECT_GE(atlas->width(), static_cast<float>(UiPartsTable::imageWidth));
    EXPECT_GE(atlas->height(), static_cast<float>(UiPartsTable::imageHeight));

    for (const UiPart* part = UiPartsTable::begin(); part != UiPartsTable::end(); ++part) {
        SCOPED_TRACE(part->name);
        const BitmapSlice slice = getUiPart(part->name);
        // Decoded once: every slice holds the same bitmap.
        EXPECT_EQ(atlas, slice.bitmap);
        EXPECT_EQ(rect(part->left, part->top, part->left + part->width, part->top + part->height),
                  coords(slice.corners));
        EXPECT_EQ(static_cast<float>(part->width), slice.width);
        EXPECT_EQ(static_cast<float>(part->height), slice.height);
        EXPECT_FALSE(slice.rotated);
    }

    const BitmapSlice close = getUiPart("icon.close");
    // Written out as numbers so that one part is checked without the table: 27 by 24 pixels.
    EXPECT_EQ(rect(747, 435, 774, 459), coords(close.corners));
    EXPECT_EQ(getUiPart("icon.close").bitmap, close.bitmap);
    // The shared image is kept by the installed map besides the slices.
    EXPECT_GE(atlas->refCount(), 3u);
}

TEST_F(BitmapSliceTest, UnknownNamesGiveAnEmptySlice)
{
    // Names match exactly: another case or a trailing space finds nothing, and the caller gets an
    // empty slice rather than an error.
    for (const char* name : {"Icon.Close", "icon.close ", "", "site.etsy"}) {
        SCOPED_TRACE(name);
        const BitmapSlice slice = getUiPart(name);
        EXPECT_FALSE(slice.bitmap);
        EXPECT_EQ(0.0f, slice.width);
        EXPECT_EQ(0.0f, slice.height);
    }
}

TEST_F(BitmapSliceTest, MissingInstalledImagesStayMissing)
{
    EXPECT_FALSE(Bitmap::loadBundled(L"no-such-image.png"));
    EXPECT_FALSE(Bitmap::loadBundled(L"no-such-image.png"));
}

TEST_F(BitmapSliceTest, AWholeBitmapSlice)
{
    const BitmapRef bitmap = Bitmap::create(12, 7);
    const BitmapSlice slice(bitmap);
    EXPECT_EQ(bitmap, slice.bitmap);
    EXPECT_EQ(rect(0, 0, 12, 7), coords(slice.corners));
    EXPECT_EQ(12.0f, slice.width);
    EXPECT_EQ(7.0f, slice.height);
    EXPECT_FALSE(slice.rotated);
}

TEST_F(BitmapSliceTest, ThreePartSlices)
{
    // A 10 by 30 piece at (100, 200).
    const BitmapSlice piece = pieceAt(100, 200, 10, 30);

    // Cut along the height: the first cap ends at 200 + 8 = 208, the last begins at 230 - 8 = 222,
    // and the least height is both caps, 16.
    const BitmapSlice3 vertical(piece, 8, true);
    EXPECT_EQ(10.0f, vertical.minWidth);
    EXPECT_EQ(16.0f, vertical.minHeight);
    EXPECT_EQ(rect(100, 200, 110, 208), coords(vertical.pieces[BitmapSlice3::FirstCap]));
    EXPECT_EQ(rect(100, 208, 110, 222), coords(vertical.pieces[BitmapSlice3::Middle]));
    EXPECT_EQ(rect(100, 222, 110, 230), coords(vertical.pieces[BitmapSlice3::LastCap]));

    // The piece is only 10 wide, less than its two caps. The cuts are not limited to fit: the last
    // cap starts at 110 - 8 = 102, before the first ends at 108, so the middle runs backwards.
    const BitmapSlice3 horizontal(piece, 8, false);
    EXPECT_EQ(16.0f, horizontal.minWidth);
    EXPECT_EQ(30.0f, horizontal.minHeight);
    EXPECT_EQ(rect(100, 200, 108, 230), coords(horizontal.pieces[BitmapSlice3::FirstCap]));
    EXPECT_EQ(rect(108, 200, 102, 230), coords(horizontal.pieces[BitmapSlice3::Middle]));
    EXPECT_EQ(rect(102, 200, 110, 230), coords(horizontal.pieces[BitmapSlice3::LastCap]));

    const BitmapSlice3 line(pieceAt(0, 0, 40, 1), 4, false);
    EXPECT_EQ(1.0f, line.minHeight);
    EXPECT_EQ(8.0f, line.minWidth);
}

TEST_F(BitmapSliceTest, NinePartSlices)
{
    const BitmapSlice panel = pieceAt(154, 52, 83, 148);
    // An inset of -1 takes the opposite one: right from left, bottom from top. With 10 for both,
    // only the 10 and 6 slice below tells the two apart.
    const BitmapSlice9 defaulted(panel, 10, 10, -1, -1);
    const BitmapSlice9 explicitInsets(panel, 10, 10, 10, 10);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(coords(explicitInsets.pieces[i]), coords(defaulted.pieces[i])) << i;
    EXPECT_EQ(10.0f, defaulted.right);
    EXPECT_EQ(10.0f, defaulted.bottom);

    const BitmapSlice9 nine(panel, 10, 6, -1, -1);
    EXPECT_EQ(20.0f, nine.minWidth);
    EXPECT_EQ(12.0f, nine.minHeight);
    // L 154, T 52, R 237, B 200; A 164, C 58, H 227, I 194.
    const std::vector<std::vector<float>> expected = {
        rect(154, 58, 164, 194),  // left edge
        rect(164, 52, 227, 58),   // top edge
        rect(227, 58, 237, 194),  // right edge
        rect(164, 194, 227, 200), // bottom edge
        rect(154, 52, 164, 58),   // top-left
        rect(227, 52, 237, 58),   // top-right
        rect(227, 194, 237, 200), // bottom-right
        rect(154, 194, 164, 200), // bottom-left
        rect(164, 58, 227, 194),  // centre
    };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], coords(nine.pieces[i])) << i;

    // Insets come as left, top, right, bottom: the least width is 3 + 5 = 8, the least height 4 +
    // 7 = 11, and the last corner starts at (237 - 5, 200 - 7) = (232, 193).
    const BitmapSlice9 uneven(panel, 3, 4, 5, 7);
    EXPECT_EQ(8.0f, uneven.minWidth);
    EXPECT_EQ(11.0f, uneven.minHeight);
    EXPECT_EQ(rect(232, 193, 237, 200), coords(uneven.pieces[BitmapSlice9::BottomRight]));
}

TEST_F(BitmapSliceTest, RotatedSlicesAreCutAcrossTheirTurn)
{
    // Stored turned: its corners hold (v, u) pairs of a 30 by 10 rectangle.
    BitmapSlice turned = pieceAt(100, 200, 30, 10);
    // Only the corners are turned; width and height stay 30 by 10, so the cut below still goes
    // along the 30.
    turned.corners.transpose();
    turned.rotated = true;

    const BitmapSlice3 three(turned, 8, false);
    TexQuad first;
    // The expected cap is laid out unturned, 100 to 108 out of 100 to 130, and then turned the
    // same way as the piece.
    first.set(100, 200, 108, 210);
    first.transpose();
    EXPECT_EQ(coords(first), coords(three.pieces[BitmapSlice3::FirstCap]));
    TexQuad last;
    last.set(122, 200, 130, 210);
    last.transpose();
    EXPECT_EQ(coords(last), coords(three.pieces[BitmapSlice3::LastCap]));
}

} // namespace
