// test-labels: layers
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace tesvara::test;

namespace {

// The parent of the data directory is taken as the root of the source tree; the script is run from
// there, and the first test checks that same root.
const std::string kSourceTree = std::string(TESVARA_DATA_DIR) + "/..";
const std::string kCheck = kSourceTree + "/scripts/check-layers";

// Creates missing parent folders and replaces a file that already exists. The stream is a
// temporary, so the text is flushed and closed before the check runs.
void writeFile(const TempDir& tree, const std::string& name, const std::string& text)
{
    const std::filesystem::path path = tree.file(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Each line names a folder, then the folders it may include. "feeds" lists only core/utils, so an
// include of platform/shim from there breaks the rule.
const char kLayers[] = "# test tree\n"
                       "core/utils:\n"
                       "feeds: core/utils\n"
                       "platform/shim:\n"
                       "platform: core/utils feeds platform/shim\n";

// A small tree that keeps the rule: the check's own behaviour is then seen
// on one planted fault at a time.
void writeGoodTree(const TempDir& tree)
{
    writeFile(tree, "LAYERS", kLayers);
    writeFile(tree, "src/core/utils/Text.h", "#pragma once\n#include <string>\n");
    writeFile(tree, "src/feeds/Feed.h", "#pragma once\n#include \"core/utils/Text.h\"\n");
    // A quoted name without a folder, such as "zlib.h", must pass.
    writeFile(tree, "src/feeds/Feed.cc", "#include \"feeds/Feed.h\"\n\n#include \"zlib.h\"\n");
    writeFile(tree, "src/platform/shim/Os.h", "#pragma once\n");
    // "platform/win" has no line of its own, so this file passes under "platform".
    writeFile(tree, "src/platform/win/FeedWin.cc",
              "#include \"feeds/Feed.h\"\n#include \"platform/shim/Os.h\"\n");
}

int check(const TempDir& tree, std::string& output)
{
    return runProgram({kCheck, tree.path()}, {}, &output);
}

} // namespace

TEST(CheckLayers, ThisTreeKeepsItsLayers)
{
    std::string output;
    EXPECT_EQ(runProgram({kCheck, kSourceTree}, {}, &output), 0) << output;
}

TEST(CheckLayers, NamesEachBackEdgeAndPlatformIncludeWithFileAndLine)
{
    TempDir tree;
    writeGoodTree(tree);
    std::string output;
    // The untouched tree must pass first, so that the later exit status 1 comes from the planted
    // includes.
    ASSERT_EQ(check(tree, output), 0) << output;

    // A back-edge, and portable code reaching into the platform.
    writeFile(tree, "src/core/utils/Text.cc",
              "#include \"core/utils/Text.h\"\n\n#include \"feeds/Feed.h\"\n");
    writeFile(tree, "src/feeds/Feed.cc",
              "#include \"feeds/Feed.h\"\n#include \"core/utils/Text.h\"\n  #  include \"platform/shim/Os.h\"\n");
    EXPECT_EQ(check(tree, output), 1);
    EXPECT_NE(output.find("src/core/utils/Text.cc:3: core/utils may not include feeds (\"feeds/Feed.h\")"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("src/feeds/Feed.cc:3: feeds may not include platform/shim (\"platform/shim/Os.h\")"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Feed.cc:2"), std::string::npos) << output;
}

TEST(CheckLayers, RefusesACycleInTheRulesAndFoldersTheyDoNotList)
{
    TempDir tree;
    writeGoodTree(tree);
    // "platform" already lists core/utils, so the added line closes a loop.
    writeFile(tree, "LAYERS", std::string(kLayers) + "core/utils: platform\n");
    std::string output;
    EXPECT_EQ(check(tree, output), 1);
    EXPECT_NE(output.find("LAYERS: cycle"), std::string::npos) << output;

    // Rewrites LAYERS without the cycle, leaving the unlisted "stats" folder as the only fault.
    writeGoodTree(tree);
    writeFile(tree, "src/stats/Stats.cc", "#include \"core/utils/Text.h\"\n");
    EXPECT_EQ(check(tree, output), 1);
    EXPECT_NE(output.find("src/stats/Stats.cc:1: the folder of src/stats/Stats.cc is not in LAYERS"),
              std::string::npos)
        << output;
}
