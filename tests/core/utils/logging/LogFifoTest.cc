// test-labels: hostile-input
// A log file named by the configuration that is no regular file (a pipe
// nobody reads) never blocks the program's thread and is not written.
#include "core/utils/ConfigManager.h"
#include "core/utils/logging/LogManager.h"
#include "core/utils/logging/LogStatement.h"

#include "platform/ie/CXmlDomDocument.h"
#include "support/Fixtures.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>

using namespace tesvara;

TEST(LogFile, APipeAsLogFileIsRefusedWithoutWaiting)
{
    test::TempDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("tesvara-test.log").c_str(), 0600), 0);
    std::ifstream in(test::fixturePath("config/logging-debug.xml"), std::ios::binary);
    const std::vector<char> body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    auto applied = std::async(std::launch::async, [&] {
        ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(body));
        TLOG_INFO << "after the set-up";
    });
    const bool done = applied.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!done) {
        // Unblocks the open, so that the test ends.
        const int reader = open(dir.file("tesvara-test.log").c_str(), O_RDONLY | O_NONBLOCK);
        applied.wait();
        close(reader);
    }
    EXPECT_TRUE(done) << "the set-up waited for a reader of the pipe";
    // The configuration's other settings still apply.
    EXPECT_EQ(getLogLevelThreshold().load(), LogDebug);
    ASSERT_EQ(chdir("/"), 0);
}
