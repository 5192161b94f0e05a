// test-labels: render-text
#include "render/FtFont.h"

#include "core/utils/TextUtils.h"
#include "render/Bitmap.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

const uint32_t kIdeograph = 0x4E2D;

class FtFontTest : public ::testing::Test {
protected:
    void SetUp() override { test::usePinnedFonts(); }
    static FtFont* font(int size, int style = 0, int face = 0)
    {
        return FtFont::get(face, size, style, FT_ENCODING_UNICODE);
    }
};

TEST_F(FtFontTest, CacheGivesOneFontPerKey)
{
    FtFont* regular = font(14);
    ASSERT_EQ(regular->error(), 0);
    EXPECT_EQ(font(14), regular);
    EXPECT_NE(font(15), regular);
    EXPECT_NE(font(14, 0, 1), regular);
    EXPECT_EQ(regular->charMapEncoding(), FT_ENCODING_UNICODE);
    EXPECT_EQ(regular->style(), 0);

    // The style files are real faces: nothing is synthesised.
    for (int style = 1; style < 4; ++style) {
        FtFont* styled = font(14, style);
        EXPECT_NE(styled, regular);
        EXPECT_EQ(styled->style(), style);
        EXPECT_EQ(styled->syntheticFlags(), 0);
        EXPECT_EQ(font(14, style), styled);
    }
}

TEST_F(FtFontTest, MetricsInWholePixels)
{
    FtFont* f = font(14);
    EXPECT_EQ(f->ascender(), 13.0f);
    EXPECT_EQ(f->descender(), -3.0f);
    EXPECT_EQ(f->lineHeight(), 16.0f);
    EXPECT_EQ(f->height(), f->lineHeight());
}

TEST_F(FtFontTest, AdvanceIncludesTheKerningOfThePair)
{
    FtFont* f = font(14);
    EXPECT_EQ(f->advance('A', 0), 9.0f);
    EXPECT_EQ(f->advance('A', 'A'), 9.0f);
    // Liberation Sans kerns A before V by about -1.05 pixels at this size.
    EXPECT_EQ(f->advance('A', 'V'), 8.0f);
    EXPECT_EQ(f->measureText(L"AV", L"AV" + 2), 17.0f);

    // The fallback face has no kerning: the rounded advance alone.
    FtFont* fallback = font(14, 0, 1);
    EXPECT_EQ(fallback->advance(kIdeograph, 0x6587), fallback->advance(kIdeograph, 0));
}

TEST_F(FtFontTest, IdeographComesFromTheFallbackFace)
{
    FtFont* f = font(14);
    ASSERT_TRUE(f->loadGlyph(kIdeograph));
    EXPECT_EQ(f->error(), 0);
    // Droid Sans Fallback's ideographs are one em wide.
    EXPECT_EQ(f->advance(kIdeograph, 0), 14.0f);
    EXPECT_EQ(f->advance(kIdeograph, 'A'), 14.0f);

    // The fallback has the requesting font's size and style; an ideograph in
    // bold is emboldened there, since the fallback face has no bold.
    FtFont* bold = font(14, 2);
    EXPECT_GT(bold->advance(kIdeograph, 0), 14.0f);
    FtFont* boldFallback = font(14, 2, 1);
    EXPECT_EQ(boldFallback->style(), 2);
    EXPECT_EQ(boldFallback->syntheticFlags(), 2);
}

TEST_F(FtFontTest, FontWithoutFaceFileDrawsNothingAndStaysCached)
{
    FtFont* missing = nullptr;
    {
        test::TempDir empty;
        setFontsFolder(fromUtf8(empty.path()));
        // A size no other test asks for, so the font is made here.
        missing = font(31);
        test::usePinnedFonts();
    }

    EXPECT_NE(missing->error(), 0);
    EXPECT_EQ(missing->charMapEncoding(), 0);
    EXPECT_EQ(missing->lineHeight(), 0.0f);
    EXPECT_FALSE(missing->loadGlyph('a'));
    EXPECT_EQ(missing->advance('a', 0), 0.0f);
    EXPECT_EQ(missing->measureText(L"abc", L"abc" + 3), 0.0f);
    const Vec2 extent = missing->textExtent(L"abc", Rect(0, 0, 100, 100), FtFont::Wrap);
    EXPECT_EQ(extent.x, 0.0f);
    EXPECT_EQ(extent.y, 0.0f);
    const float white[4] = {1, 1, 1, 1};
    EXPECT_FALSE(missing->renderText(L"abc", white, 0));
    // Found again, although the files are back by now.
    EXPECT_EQ(font(31), missing);
}

} // namespace
