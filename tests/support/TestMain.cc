#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // A child started by runChild runs only its entry point.
    int exitCode;
    if (tesvara::test::runChildMainIfAsked(&exitCode))
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
