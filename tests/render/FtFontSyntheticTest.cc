// test-labels: render-text
// A fonts folder whose one file "l_10646.ttf" serves every style, and no
// fallback face: the styles are synthesised, missing characters stay missing.
#include "render/FtFont.h"

#include "core/utils/TextUtils.h"
#include "render/FontFiles.h"
#include "support/PlatformTesting.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <memory>

using namespace tesvara;

namespace {

class SingleFaceFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder_.reset(new test::TempDir);
        boost::filesystem::create_symlink("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                                          folder_->file("l_10646.ttf"));
        setFontsFolder(fromUtf8(folder_->path()));
    }
    void TearDown() override { folder_.reset(); }

private:
    std::unique_ptr<test::TempDir> folder_;
};

const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new SingleFaceFolder);

FtFont* font(int size, int style)
{
    return FtFont::get(0, size, style, FT_ENCODING_UNICODE);
}

TEST(SyntheticStyle, BoldIsEmboldenedAndWider)
{
    FtFont* regular = font(48, 0);
    FtFont* bold = font(48, 2);
    ASSERT_EQ(bold->error(), 0);
    EXPECT_NE(bold, regular);
    EXPECT_EQ(bold->style(), 2);
    EXPECT_EQ(bold->syntheticFlags(), 2);
    EXPECT_EQ(font(48, 2), bold);
    // The outline grows by a 24th of the em (2 pixels here), about half of
    // it to the right.
    for (uint32_t c : {'A', 'l', 'm'}) {
        const float growth = bold->advance(c, 0) - regular->advance(c, 0);
        EXPECT_GE(growth, 1.0f) << char(c);
        EXPECT_LE(growth, 2.0f) << char(c);
    }
}

TEST(SyntheticStyle, ItalicSlantsWithoutChangingAdvances)
{
    FtFont* regular = font(48, 0);
    FtFont* italic = font(48, 1);
    EXPECT_EQ(italic->style(), 1);
    EXPECT_EQ(italic->syntheticFlags(), 1);
    EXPECT_EQ(italic->advance('A', 'V'), regular->advance('A', 'V'));
    FtFont* both = font(48, 3);
    EXPECT_EQ(both->syntheticFlags(), 3);
    EXPECT_GT(both->advance('l', 0), regular->advance('l', 0));
}

TEST(SyntheticStyle, CharacterMissingFromBothFacesIsSkipped)
{
    FtFont* f = font(14, 0);
    ASSERT_EQ(f->error(), 0);
    EXPECT_FALSE(f->loadGlyph(0x4E2D));
    EXPECT_EQ(f->error(), 19);
    EXPECT_EQ(f->advance(0x4E2D, 0), 0.0f);
    const std::wstring text = L"a\u4E2Db";
    EXPECT_EQ(f->measureText(text.data(), text.data() + text.size()),
              f->advance('a', 0) + f->advance('b', 0));
    // Still usable for what it has.
    EXPECT_TRUE(f->loadGlyph('a'));
}

} // namespace
