#include "support/ChildProcess.h"
#include "support/FormerServiceHosts.h"
#include "support/PlatformTesting.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    // Tests run on the null display unless one asks for X itself (and the
    // developer's own display is never touched).
    ::setenv("TESVARA_NULL_DISPLAY", "1", 0);
    // A send to another thread's window that is never taken fails the test
    // (with a message naming it) instead of hanging it.
    ::setenv("TESVARA_SEND_TIME_LIMIT_MS", "60000", 0);
    // Every test program runs in folders of its own inside the build tree:
    // home, data, configuration, cache, temporary and runtime folders (the
    // last holds named kernel objects, such as the update dialog's mutex),
    // made empty at start and removed at the end. Nothing a test does then
    // reaches the user's files or another program run side by side, and no
    // run sees what an earlier one left. A child started by runChild keeps
    // the folders (or the environment) its parent gave it.
    std::string environment;
    if (!tesvara::test::isChildProcess()) {
        environment = tesvara::test::makeTestEnvironment(TESVARA_TEST_ENV_ROOT, argc > 0 ? argv[0] : "test");
        if (environment.empty()) {
            std::fprintf(stderr, "cannot make the test folders under %s\n", TESVARA_TEST_ENV_ROOT);
            return 2;
        }
    }
    // The host names the services once had built in reach a closed
    // loopback port; with hosts mapped, every host beyond this machine is
    // refused. Programs the test starts inherit the rule.
    if (!std::getenv("TESVARA_LOOPBACK_HOSTS"))
        ::setenv("TESVARA_LOOPBACK_HOSTS", tesvara::test::formerServiceHostsMappedTo(1).c_str(), 1);
    // A child started by runChild runs only its entry point.
    int exitCode;
    if (tesvara::test::runChildMainIfAsked(&exitCode))
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!environment.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(environment, ignored);
    }
    return result;
}
