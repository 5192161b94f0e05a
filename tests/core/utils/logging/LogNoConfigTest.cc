// test-labels: platform-net
#include "core/utils/ConfigManager.h"
#include "core/utils/logging/LogStatement.h"
#include "core/utils/logging/Logger.h"

#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

using namespace tesvara;

// Runs the set-up with no configuration to read and checks that it raises the threshold to 5000
// but leaves both standard streams and a fresh working folder empty. The streams are captured
// before the first statement, so output of the kept line would show too.
TEST(LogNoConfig, TheSetUpRunsWithoutDestinationsAndWritesNothing)
{
    ManualThreadQueue queue;
    test::TempDir dir;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    TLOG_DEBUG << "kept until the set-up";
    // No "config.xml" beside the module: nothing is read, and the set-up
    // still runs, once, with nothing to write to.
    ConfigManager::getInstance()->fetchConfig();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // Jobs are run until the threshold leaves 0, the sign that the set-up is done.
    while (getLogLevelThreshold().load() == 0 && queue.waitForJobs(10))
        queue.runUntilIdle();
    TLOG_INFO << "written nowhere";
    TLOG_ERROR << "written nowhere either";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(getLogLevelThreshold().load(), 5000);
    // The threshold itself passes: 4000 is held back, 5000 is not.
    EXPECT_FALSE(logLevelPasses(4000));
    EXPECT_TRUE(logLevelPasses(5000));
    // With nothing read, the caller's default comes back.
    EXPECT_EQ(ConfigManager::getInstance()->get(L"LogManager", L"Level", L"none"), L"none");

    DIR* folder = opendir(dir.path().c_str());
    ASSERT_NE(folder, nullptr);
    int entries = 0;
    while (readdir(folder))
        ++entries;
    closedir(folder);
    EXPECT_EQ(entries, 2); // "." and ".."
    ASSERT_EQ(chdir("/"), 0);
}
