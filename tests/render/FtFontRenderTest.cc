// test-labels: render-text
// Text drawn into bitmaps with Liberation Sans and Droid Sans Fallback.
#include "render/FtFont.h"

#include "platform/shim/raster/FrameBuffer.h"
#include "render/Bitmap.h"
#include "support/GoldenImage.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace tesvara;

namespace {

// Draws text into bitmaps and checks size, colour, fallback glyphs, clipping, truncation and
// wrapping pixel by pixel, then compares three samples with golden images. Several tests need no
// stored pixels: they draw the same glyphs by two routes and compare the bands of rows with
// sameRows. The fixture pins the fonts before each test, and the fixed numbers, such as 16 rows to
// a line at size 14, hold only for those fonts.
const float kWhite[4] = {1, 1, 1, 1};

// Style 1 is italic, 2 bold and 3 both; face 1 is the fallback face. The font comes from a cache
// that gives the same pointer for the same key, so callers do not delete it.
FtFont* font(int size, int style = 0, int face = 0)
{
    return FtFont::get(face, size, style, FT_ENCODING_UNICODE);
}

// The stride counts pixels, not bytes, and may be larger than the width. Nothing checks the range,
// so x and y must lie inside the bitmap.
uint32_t pixelAt(const Bitmap& bitmap, int x, int y)
{
    return bitmap.pixels()[y * bitmap.stride() + x];
}

// Alpha is the top byte of the pixel, so the result is 0 to 255.
int alphaAt(const Bitmap& bitmap, int x, int y)
{
    return static_cast<int>(pixelAt(bitmap, x, y) >> 24);
}

// Counts faint edge pixels too, as any alpha other than 0 is ink.
int inkedPixels(const Bitmap& bitmap)
{
    int count = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            count += alphaAt(bitmap, x, y) != 0;
    return count;
}

// The rows [fromY, fromY + rows) of a and [atY, atY + rows) of b, columns
// [0, width), hold the same pixels.
::testing::AssertionResult sameRows(const Bitmap& a, int fromY, const Bitmap& b, int atY, int rows,
                                    int width)
{
    // Both bands must lie inside their bitmaps. The y in a failure message counts from the start
    // of the band: with fromY 16, "y 3" means row 19 of a. An empty band counts as equal.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (pixelAt(a, x, fromY + y) != pixelAt(b, x, atY + y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
    return ::testing::AssertionSuccess();
}

// Copies row by row, since the rows of a bitmap may be further apart than its width.
boost::shared_ptr<shim::FrameBuffer> toFrame(const Bitmap& bitmap)
{
    auto frame = shim::FrameBuffer::open(static_cast<int>(bitmap.width()), static_cast<int>(bitmap.height()));
    for (int y = 0; y < frame->height(); ++y)
        std::copy(bitmap.pixels() + y * bitmap.stride(), bitmap.pixels() + y * bitmap.stride() + frame->width(),
                  frame->row(y));
    return frame;
}

class FtFontRender : public ::testing::Test {
protected:
    void SetUp() override { test::usePinnedFonts(); }
    // Released bitmaps that leave the reuse lists are deleted by jobs on
    // the program's queue: this thread's.
    void TearDown() override { queue_.runUntilIdle(); }

    // Bitmaps local to a test body are released before TearDown runs, so their delete jobs are
    // already waiting when it empties the queue.
    ManualThreadQueue queue_;
};

TEST_F(FtFontRender, LabelIsAsWideAsItsAdvancesAndOneLineTall)
{
    FtFont* f = font(14);
    const std::wstring text = L"Loading...";
    BitmapRef bitmap = f->renderText(text, kWhite, 0);
    ASSERT_TRUE(bitmap);
    // Each advance includes the kerning with the next character; the last one passes 0, as nothing
    // follows it.
    float advances = 0;
    for (size_t i = 0; i < text.size(); ++i)
        advances += f->advance(text[i], i + 1 < text.size() ? text[i + 1] : 0);
    EXPECT_EQ(bitmap->width(), advances);
    EXPECT_EQ(bitmap->height(), f->lineHeight());
    // A blank bitmap of the right size would pass the two checks above.
    EXPECT_GT(inkedPixels(*bitmap), 40);

    // No text or no width gives a null reference, not an empty bitmap.
    EXPECT_FALSE(f->renderText(L"", kWhite, 0));
    EXPECT_FALSE(f->renderTextInWidth(L"abc", 0, kWhite, 0));
}

TEST_F(FtFontRender, ColourIsPremultipliedByCoverageAndAlpha)
{
    // Alpha 0.5 limits a pixel to 127 (127.5 cut down). At that alpha red is 127 as well, green
    // about 63 and blue about 31; the tolerance of 1 allows for rounding.
    const float colour[4] = {1.0f, 0.5f, 0.25f, 0.5f};
    BitmapRef bitmap = font(14)->renderText(L"Hm", colour, 0);
    ASSERT_TRUE(bitmap);
    int solid = 0;
    for (int y = 0; y < bitmap->height(); ++y)
        for (int x = 0; x < bitmap->width(); ++x) {
            const uint32_t p = pixelAt(*bitmap, x, y);
            const int a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            EXPECT_LE(a, 127);
            EXPECT_EQ(r, a);
            EXPECT_NEAR(g, a / 2, 1);
            EXPECT_NEAR(b, a / 4, 1);
            solid += a == 127;
        }
    // The stems of H and m are covered whole.
    EXPECT_GT(solid, 8);
}

TEST_F(FtFontRender, IdeographIsDrawnFromTheFallbackFace)
{
    FtFont* f = font(14);
    FtFont* fallback = font(14, 0, 1);
    BitmapRef drawn = f->renderText(L"\u4E2D", kWhite, 0);
    BitmapRef reference = fallback->renderText(L"\u4E2D", kWhite, 0);
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(reference);
    EXPECT_EQ(drawn->width(), 14.0f);
    EXPECT_EQ(drawn->height(), f->lineHeight());
    EXPECT_GT(inkedPixels(*drawn), 30);
    // The fallback's own rendering, baselines aligned, over the rows both
    // line boxes hold inside the glyph.
    const int shift = static_cast<int>(fallback->ascender() - f->ascender());
    // The fallback's baseline lies shift rows lower in its bitmap, so row 1 here matches row 1 +
    // shift there. A negative shift could lead to a row before the first.
    ASSERT_GE(shift, 0);
    // With an ascender of 13 this compares rows 1 to 12, which end just above the baseline.
    EXPECT_TRUE(sameRows(*drawn, 1, *reference, 1 + shift, static_cast<int>(f->ascender()) - 1, 14));
    // Not the shape of just any character: another ideograph differs.
    BitmapRef other = f->renderText(L"\u6587", kWhite, 0);
    EXPECT_FALSE(sameRows(*drawn, 0, *other, 0, 16, 14));
}

TEST_F(FtFontRender, GlyphWithNegativeLeftBearingStartsAtThePen)
{
    // Italic 'j' reaches about 1.5 pixels left of its origin.
    FtFont* italic = font(14, 1);
    BitmapRef bitmap = Bitmap::create(30, 16);
    // The baseline at 13 equals the ascender at this size, so the line box fills rows 0 to 16 of
    // the bitmap.
    Vec2 pen(10, 13);
    italic->drawGlyph('j', 0, *bitmap, Rect(0, 0, 30, 16), pen, kWhite);
    // Starts past the last column, so a bitmap without ink fails the check instead of passing it.
    int leftmost = 30;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 30; ++x)
            if (alphaAt(*bitmap, x, y))
                leftmost = std::min(leftmost, x);
    EXPECT_EQ(leftmost, 10);
    // Moving the glyph right to the pen does not lengthen its advance.
    EXPECT_EQ(pen.x, 10 + italic->advance('j', 0));
}

TEST_F(FtFontRender, ClipOutsideTheLineBoxDrawsNothing)
{
    FtFont* f = font(14);
    BitmapRef bitmap = Bitmap::create(40, 40);
    // drawGlyph moves the pen it is given, so it is set again before each call.
    Vec2 pen(0, 13);
    // The line box is rows 0 to 16; the clip starts below it.
    f->drawGlyph('H', 0, *bitmap, Rect(0, 17, 40, 20), pen, kWhite);
    EXPECT_EQ(inkedPixels(*bitmap), 0);
    // Horizontally outside: neither end of the advance inside the clip.
    pen = Vec2(0, 13);
    f->drawGlyph('H', 0, *bitmap, Rect(20, 0, 20, 40), pen, kWhite);
    EXPECT_EQ(inkedPixels(*bitmap), 0);
    // Touching the line box's bottom edge is enough.
    pen = Vec2(0, 13);
    f->drawGlyph('H', 0, *bitmap, Rect(0, 16, 40, 20), pen, kWhite);
    // The bitmap was blank until now, so this ink comes from the last call. The H stands on the
    // baseline at row 13, above a clip that starts at row 16: the clip's top decides whether the
    // glyph is drawn and does not trim it.
    EXPECT_GT(inkedPixels(*bitmap), 0);
}

TEST_F(FtFontRender, TruncatedLineIsItsVisibleTextFollowedByDots)
{
    FtFont* f = font(14);
    // "..." takes 12 of the 60 pixels, and the remaining 48 hold four 'm' of 12 each.
    BitmapRef cut = f->renderTextInWidth(L"mmmmmmmmmm", 60, kWhite, FtFont::Ellipsis);
    BitmapRef expected = f->renderText(L"mmmm...", kWhite, 0);
    ASSERT_TRUE(cut);
    ASSERT_TRUE(expected);
    // Both widths must be 60 before sameRows reads 60 columns from each bitmap.
    ASSERT_EQ(cut->width(), 60.0f);
    ASSERT_EQ(expected->width(), 60.0f);
    EXPECT_TRUE(sameRows(*cut, 0, *expected, 0, 16, 60));

    // Without Ellipsis the line is cut where it stops fitting.
    BitmapRef plain = f->renderTextInWidth(L"mmmmmmmmmm", 60, kWhite, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->width(), 60.0f);
    // Without the dots all 60 pixels go to text: five 'm' of 12.
    BitmapRef five = f->renderText(L"mmmmm", kWhite, 0);
    EXPECT_TRUE(sameRows(*plain, 0, *five, 0, 16, 60));
}

TEST_F(FtFontRender, WrappedTextIsDrawnWhereItWasMeasured)
{
    FtFont* f = font(14);
    const std::wstring text = L"hello world";
    const float width = f->measureText(L"hello w", L"hello w" + 7);
    BitmapRef wrapped = f->renderToNewBitmap(text.data(), text.data() + text.size(),
                                             Rect(0, 0, width, 1000), kWhite, FtFont::Wrap);
    ASSERT_TRUE(wrapped);
    // Two lines of 16. The bitmap takes the measured height, not the 1000 of the rectangle.
    EXPECT_EQ(wrapped->height(), 32.0f);
    BitmapRef first = f->renderText(L"hello", kWhite, 0);
    BitmapRef second = f->renderText(L"world", kWhite, 0);
    // The bitmap is as wide as its widest line, and "world" is no narrower than "hello " with its
    // space, 30 + 4 pixels.
    EXPECT_EQ(wrapped->width(), second->width());
    // The first line ends in a space, so only the columns of "hello" are compared.
    EXPECT_TRUE(sameRows(*wrapped, 0, *first, 0, 16, static_cast<int>(first->width())));
    EXPECT_TRUE(sameRows(*wrapped, 16, *second, 0, 16, static_cast<int>(second->width())));
}

// Goldens: the frames are the premultiplied colour over black, as a person
// sees them; another FreeType may shade a few edge pixels differently.
const int kChannelTolerance = 24;
const int kDifferentPixels = 12;

TEST_F(FtFontRender, GoldenPlainLabel)
{
    const float amber[4] = {1.0f, 0.8f, 0.2f, 1.0f};
    BitmapRef bitmap = font(14)->renderText(L"AVATAR: 42 photos, Wall of fame", amber, 0);
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(test::matchesGoldenWithin(*toFrame(*bitmap), "text/plain-label.png", kChannelTolerance,
                                          kDifferentPixels));
}

TEST_F(FtFontRender, GoldenBoldItalicTitle)
{
    // Mixes letters of the bold italic face with two ideographs that come from the fallback face
    // in the same style.
    BitmapRef bitmap = font(18, 3)->renderText(L"Bold Italic Title \u4E2D\u6587", kWhite, 0);
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(test::matchesGoldenWithin(*toFrame(*bitmap), "text/bold-italic-title.png",
                                          kChannelTolerance, kDifferentPixels));
}

TEST_F(FtFontRender, GoldenWrappedAndTruncatedParagraph)
{
    FtFont* f = font(13);
    // Has a CR LF in the middle and is too long for four lines of 180 pixels, so one picture
    // covers the hard break, the word wrap and the final "...".
    const std::wstring text =
        L"A wall of photographs from the feeds you follow,\r\nnewest first. Pick one to see it "
        L"large; drag it to a friend to share it, or keep scrolling for more.";
    BitmapRef bitmap = f->renderToNewBitmap(text.data(), text.data() + text.size(),
                                            Rect(0, 0, 180, 4 * f->lineHeight()), kWhite,
                                            FtFont::Wrap | FtFont::Ellipsis);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->height(), 4 * f->lineHeight());
    EXPECT_TRUE(test::matchesGoldenWithin(*toFrame(*bitmap), "text/wrapped-paragraph.png",
                                          kChannelTolerance, kDifferentPixels));
}

} // namespace
