// test-labels: platform-core
#include "platform/win/AppDataWin.h"
#include "core/utils/BrowserStorage.h"
#include "core/utils/TextUtils.h"
#include "platform/win/WinServices.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <iostream>

using namespace tesvara;
using tesvara::test::ScopedEnv;
using tesvara::test::ScopedRegistry;
using tesvara::test::TempDir;

TEST(AppDataWin, PathIsTheDataFolderThenHalvoranThenTheInstallationId)
{
    ScopedRegistry registry;
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
    AppDataWin appData;
    EXPECT_EQ(appData.getPathSeparator(), L'/');
    std::wstring folder = fromUtf8(dir.path()) + L"/Halvoran/" + BrowserStorage::getInstance()->instanceUuid() + L"/";
    EXPECT_EQ(appData.getFilePath(L"prefs.sqlite"), folder + L"prefs.sqlite");
    EXPECT_TRUE(boost::filesystem::is_directory(toUtf8(folder)));

    // Made once per process, even when it went missing since.
    boost::filesystem::remove_all(dir.path() + "/Halvoran");
    // A different file name gives the same folder, and the check after it shows that the second
    // call did not create the folder again.
    EXPECT_EQ(appData.getFilePath(L"other.db"), folder + L"other.db");
    EXPECT_FALSE(boost::filesystem::exists(toUtf8(folder)));
}

TEST(AppDataWin, HomeFolderServesWithoutAnXdgFolder)
{
    ScopedRegistry registry;
    TempDir dir;
    // A relative XDG_DATA_HOME does not count, so the base folder comes from HOME with
    // /.local/share added.
    ScopedEnv data("XDG_DATA_HOME", "relative/is/ignored");
    ScopedEnv home("HOME", dir.path().c_str());
    AppDataWin appData;
    EXPECT_EQ(appData.getBaseFolder(), fromUtf8(dir.path()) + L"/.local/share");
    EXPECT_TRUE(startsWith(appData.getFilePath(L"x"), fromUtf8(dir.path()) + L"/.local/share/Halvoran/"));
}

TEST(AppDataWin, NoDataFolderAndNoHomeGiveAnEmptyPathAndNoFile)
{
    ScopedRegistry registry;
    TempDir dir;
    std::string previous = boost::filesystem::current_path().string();
    // Working from an empty folder makes a stray relative path visible: anything created from an
    // empty base would turn up here.
    boost::filesystem::current_path(dir.path());
    // An empty base joined to "/Halvoran" would land in the root, so its state is noted first and
    // compared afterwards, whatever the machine already had there.
    bool rootHadFolder = boost::filesystem::exists("/Halvoran");
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        AppDataWin appData;
        EXPECT_EQ(appData.getBaseFolder(), L"");
        EXPECT_EQ(appData.getFilePath(L"prefs.sqlite"), L"");
        // The second call must fail like the first, not return a half-built path kept from it.
        EXPECT_EQ(appData.getFilePath(L"prefs.sqlite"), L"");
    }
    boost::filesystem::current_path(previous);
    EXPECT_TRUE(boost::filesystem::is_empty(dir.path()));
    EXPECT_EQ(boost::filesystem::exists("/Halvoran"), rootHadFolder);
}

// Runs in a child process, because the AppData instance is shared by the whole process. The path
// goes to stdout for the parent to read.
TESVARA_CHILD_MAIN(printProtectedDataPath)
{
    std::cout << toUtf8(AppData::getInstance()->getFilePath(L"prefs.sqlite"));
    return 0;
}

TEST(AppDataWin, ProtectedModeUsesTheLowSiblingFolder)
{
    ScopedRegistry registry;
    TempDir dir;
    auto environment = registry.childEnvironment();
    environment["TESVARA_PROTECTED_MODE"] = "1";
    environment["XDG_DATA_HOME"] = dir.file("share");
    std::string path;
    ASSERT_EQ(test::runChild("printProtectedDataPath", environment, &path), 0);
    // rfind with position 0 matches only at the start, so 0 means the path begins with the
    // "shareLow" sibling of the given "share".
    EXPECT_EQ(path.rfind(dir.file("shareLow/Halvoran/"), 0), 0u) << path;
    EXPECT_TRUE(boost::filesystem::is_directory(path.substr(0, path.rfind('/'))));
}
