// test-labels: render-text
#include "render/FontFiles.h"

#include "core/utils/TextUtils.h"
#include "platform/win/WinServices.h"
#include "support/PlatformTesting.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>

using namespace tesvara;
namespace fs = boost::filesystem;

namespace {

class FontFolder : public ::testing::Test {
protected:
    void SetUp() override { setFontsFolder(fromUtf8(folder_.path())); }
    void TearDown() override { setFontsFolder(std::wstring()); }
    // The content is not a real font: the lookup depends on the file being there, not on what is
    // in it.
    void addFile(const std::string& name) { std::ofstream(path(name)) << "face"; }
    std::string path(const std::string& name) const { return folder_.file(name); }
    std::string find(int kind, int style) const { return toUtf8(findFontFile(kind, style)); }

    test::TempDir folder_;
};

TEST_F(FontFolder, StyleFilesOfTheInterfaceFace)
{
    for (const char* name : {"arial.ttf", "ariali.ttf", "arialbd.ttf", "arialbi.ttf", "arialuni.ttf"})
        addFile(name);
    EXPECT_EQ(find(0, 0), path("arial.ttf"));
    EXPECT_EQ(find(0, 1), path("ariali.ttf"));
    EXPECT_EQ(find(0, 2), path("arialbd.ttf"));
    EXPECT_EQ(find(0, 3), path("arialbi.ttf"));
    // Kind 1 has one file, returned for style 0 and style 3 alike.
    EXPECT_EQ(find(1, 0), path("arialuni.ttf"));
    EXPECT_EQ(find(1, 3), path("arialuni.ttf"));
    // Styles run from 0 to 3 and kinds from 0 to 1; one step outside either range gives an empty
    // name.
    EXPECT_EQ(find(0, 4), "");
    EXPECT_EQ(find(0, -1), "");
    EXPECT_EQ(find(2, 0), "");
    EXPECT_EQ(find(-1, 0), "");
}

TEST_F(FontFolder, OneFileForEveryStyleWinsOverTheStyleFiles)
{
    addFile("arial.ttf");
    addFile("arialbd.ttf");
    addFile("l_10646.ttf");
    for (int style = 0; style < 4; ++style)
        EXPECT_EQ(find(0, style), path("l_10646.ttf")) << style;
    // The single file serves kind 0 alone; kind 1 still needs its own.
    EXPECT_EQ(find(1, 0), "");
}

TEST_F(FontFolder, MissingFilesAndLinksThatLeadNowhereGiveNothing)
{
    addFile("arial.ttf");
    // The target does not exist, so this link counts as a missing file.
    fs::create_symlink(path("gone.ttf"), path("arialbd.ttf"));
    // This link resolves, and is returned under its own name, not its target's.
    fs::create_symlink(path("arial.ttf"), path("arialbi.ttf"));
    EXPECT_EQ(find(0, 0), path("arial.ttf"));
    EXPECT_EQ(find(0, 1), "");
    EXPECT_EQ(find(0, 2), "");
    EXPECT_EQ(find(0, 3), path("arialbi.ttf"));
    EXPECT_EQ(find(1, 0), "");
}

TEST(FontFiles, DefaultFolderIsBesideTheModule)
{
    setFontsFolder(std::wstring());
    // In a test the library of the system's code stands in for the module.
    const fs::path beside = fs::path(toUtf8(getModuleFileName())).parent_path() / "fonts";
    // This is a real folder next to the module, so leftovers of an earlier run must go before the
    // missing-folder check.
    fs::remove_all(beside);
    EXPECT_EQ(findFontFile(1, 0), L"");
    fs::create_directory(beside);
    std::ofstream((beside / "arialuni.ttf").string()) << "face";
    EXPECT_EQ(toUtf8(findFontFile(1, 0)), (beside / "arialuni.ttf").string());
    fs::remove_all(beside);
}

} // namespace
