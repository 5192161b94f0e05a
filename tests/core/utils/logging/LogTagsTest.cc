// test-labels: platform-net
#include "core/utils/ConfigManager.h"
#include "core/utils/logging/LogStatement.h"
#include "core/utils/logging/Logger.h"

#include "platform/ie/CXmlDomDocument.h"
#include "support/Fixtures.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

using namespace tesvara;

namespace {

// Applies a configuration that puts function, file and line before the usual prefix, and checks
// the single line it lets through. writeTaggedLine logs and returns the number of the line just
// above its return, so nothing, not even a comment, may come between its two statements.
int writeTaggedLine()
{
    TLOG_INFO << "tagged";
    return __LINE__ - 1;
}

} // namespace

TEST(LogTags, FunctionThenFileAndLineStandBeforeThePrefix)
{
    test::TempDir dir;
    // Comes before the set-up, since the log file is looked for in this folder.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::ifstream in(test::fixturePath("config/logging-tags.xml"), std::ios::binary);
    const std::vector<char> body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(body));
    EXPECT_EQ(getLogLevelThreshold().load(), 5000);

    TLOG_DEBUG << "below Info";
    const int line = writeTaggedLine();

    std::ifstream log(dir.file("tesvara-test.log"));
    std::vector<std::string> lines;
    for (std::string text; std::getline(log, text);)
        lines.push_back(text);
    // No start line at Info, and nothing below it.
    ASSERT_EQ(lines.size(), 1u);
    // The {anonymous} spelling is how GCC names an unnamed namespace in a function's signature.
    const std::string expectedStart = "int {anonymous}::writeTaggedLine() tests/core/utils/logging/LogTagsTest.cc:"
                                      + std::to_string(line) + " [1] [";
    EXPECT_EQ(lines[0].substr(0, expectedStart.size()), expectedStart);
    // Time and thread id change from run to run, so only their form is checked.
    EXPECT_TRUE(std::regex_match(lines[0].substr(expectedStart.size()),
                                 std::regex(R"(\d\d:\d\d:\d\d\] \[T\d+\] \[info\] tagged)")))
        << lines[0];
    ASSERT_EQ(chdir("/"), 0);
}
