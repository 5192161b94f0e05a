#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Tests run on the null display unless one asks for X itself (and the
    // developer's own display is never touched).
    ::setenv("TESVARA_NULL_DISPLAY", "1", 0);
    // A child started by runChild runs only its entry point.
    int exitCode;
    if (tesvara::test::runChildMainIfAsked(&exitCode))
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
