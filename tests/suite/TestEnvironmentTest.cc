// test-labels: suite
// Every test program runs in folders of its own inside the build tree,
// whatever the environment it was started with.
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

std::string besideThisProgram(const std::string& name)
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Everything under the folder, at any depth.
std::vector<std::string> contents(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        found.push_back(entry.path().string());
    return found;
}

} // namespace

// A test program that opens the preference store, starts the module's
// services and runs four tabs of the stand-in browser, started with its home,
// data, configuration, cache and temporary folders pointing at an empty
// folder: the folder stays empty.
TEST(TestEnvironment, ATestProgramLeavesTheHomeItWasGivenUntouched)
{
    test::TempDir home;
    const std::string program = besideThisProgram("host_FourTabsThreadsTest");
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    std::string output;
    const int status = test::runProgram({program}, {{"HOME", home.path()},
                                                    {"XDG_DATA_HOME", home.file(".local/share")},
                                                    {"XDG_CONFIG_HOME", home.file(".config")},
                                                    {"XDG_CACHE_HOME", home.file(".cache")},
                                                    {"XDG_RUNTIME_DIR", home.path()},
                                                    {"TMPDIR", home.path()}},
                                        &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(contents(home.path()), std::vector<std::string>());
}

// The folders are made afresh for each run and removed at its end.
TEST(TestEnvironment, TheFoldersAreFreshAndInsideTheBuildTree)
{
    const std::string root = TESVARA_TEST_ENV_ROOT;
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR",
                                 "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(variable);
        ASSERT_TRUE(value) << variable;
        EXPECT_EQ(std::string(value).rfind(root + "/", 0), 0u) << variable << " is " << value;
    }
    // Only what this test program made so far: its scratch folder is new.
    EXPECT_EQ(contents(std::getenv("XDG_DATA_HOME")), std::vector<std::string>());
}
