#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Tests run on the null display unless one asks for X itself (and the
    // developer's own display is never touched).
    ::setenv("TESVARA_NULL_DISPLAY", "1", 0);
    // A send to another thread's window that is never taken fails the test
    // (with a message naming it) instead of hanging it.
    ::setenv("TESVARA_SEND_TIME_LIMIT_MS", "60000", 0);
    // A child started by runChild runs only its entry point.
    int exitCode;
    if (tesvara::test::runChildMainIfAsked(&exitCode))
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
