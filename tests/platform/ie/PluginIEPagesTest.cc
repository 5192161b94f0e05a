// test-labels: platform-browser
#include "platform/ie/PluginIE.h"

#include <gtest/gtest.h>

using namespace tesvara;

TEST(PluginIEPages, EveryTabSkipsItsFirstDocument)
{
    PluginIE plugin;
    EXPECT_TRUE(plugin.shouldSkipFirstDocument(1));
    EXPECT_TRUE(plugin.shouldSkipFirstDocument(2));
    // A number of 0 is no tab's: it skips nothing, and still leaves the flag set.
    EXPECT_FALSE(plugin.shouldSkipFirstDocument(0));
    EXPECT_TRUE(plugin.shouldSkipFirstDocument(3));
}
