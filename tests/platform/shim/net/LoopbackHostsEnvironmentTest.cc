// test-labels: platform-net sites-youtube-search
// A program started by a test takes its first host mappings from the
// environment. The variable is set before anything asks for the mappings.
#include "platform/shim/net/LoopbackHosts.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tesvara::shim;

namespace {

const bool environmentSet =
    ::setenv("TESVARA_LOOPBACK_HOSTS", "Video.Example.COM=4711,broken,=5,zero.example=0,big.example=70000,"
                                       "port.example=12x,img.example=4712",
             1) == 0;

} // namespace

TEST(LoopbackHostsEnvironment, TheEnvironmentsEntriesAreMappedAndBrokenOnesLeftOut)
{
    ASSERT_TRUE(environmentSet);
    const struct {
        const char* url;
        bool allowed;
        const char* rule;
    } cases[] = {
        {"http://video.example.com/results?q=1", true, "video.example.com::127.0.0.1:4711"},
        {"https://IMG.EXAMPLE:8443/a.jpg", true, "img.example::127.0.0.1:4712"},
        {"http://127.0.0.1:9/", true, ""},
        // Broken entries map nothing, so their hosts are refused like any
        // host beyond this machine.
        {"http://zero.example/", false, ""},
        {"http://big.example/", false, ""},
        {"http://port.example/", false, ""},
        {"http://www.example.org/", false, ""},
    };
    for (const auto& c : cases) {
        std::string rule = "left over";
        EXPECT_EQ(c.allowed, LoopbackHosts::route(c.url, rule)) << c.url;
        EXPECT_EQ(c.rule, rule) << c.url;
    }
}
