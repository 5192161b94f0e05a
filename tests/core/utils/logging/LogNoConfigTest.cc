// test-labels: platform-net
#include "core/utils/ConfigManager.h"
#include "core/utils/logging/LogStatement.h"
#include "core/utils/logging/Logger.h"

#include "feeds/DomDocument.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

using namespace tesvara;

TEST(LogNoConfig, TheSetUpRunsWithoutDestinationsAndWritesNothing)
{
    char dir[] = "/tmp/tesvara-log-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    TLOG_DEBUG << "kept until the set-up";
    // No "config.xml": the set-up still runs, once, with nothing to write to.
    ConfigManager::getInstance()->applyConfig(boost::shared_ptr<DomDocument>());
    TLOG_INFO << "written nowhere";
    TLOG_ERROR << "written nowhere either";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(getLogLevelThreshold().load(), 5000);
    EXPECT_FALSE(logLevelPasses(4000));
    EXPECT_TRUE(logLevelPasses(5000));

    DIR* folder = opendir(dir);
    ASSERT_NE(folder, nullptr);
    int entries = 0;
    while (readdir(folder))
        ++entries;
    closedir(folder);
    EXPECT_EQ(entries, 2); // "." and ".."
    rmdir(dir);
}
