// test-labels: platform-module
// The stand-in browser as a user runs it.
#include "support/Fixtures.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

// A scratch home for one run: data folder, configuration and registry.
class ScratchHome {
public:
    std::map<std::string, std::string> environment() const
    {
        return {{"HOME", dir_.path()},
                {"XDG_DATA_HOME", dir_.file("data")},
                {"XDG_CONFIG_HOME", dir_.file("config")},
                {"TESVARA_REGISTRY_FILE", dir_.file("registry.sqlite")},
                {"TESVARA_TEST_CLOCK", "1000000000"}};
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    TempDir dir_;
};

} // namespace

TEST(TesvaraHost, ArgumentsItDoesNotKnowEndItWithUsage)
{
    ScratchHome home;
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{}, 2},
        {{"--launch-feed"}, 2},
        {{"--snapshot", "x.png"}, 2},
        {{"--launch-feed", "http://127.0.0.1:9/f.xml", "--bogus"}, 2},
        {{"--help"}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{kHost};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string output;
        EXPECT_EQ(runProgram(arguments, home.environment(), &output), c.status)
            << (c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
        if (c.status == 0) {
            EXPECT_NE(output.find("--launch-feed URL"), std::string::npos) << output;
        }
    }
}
