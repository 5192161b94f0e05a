// test-labels: platform-module
#include "platform/shim/shell/UrlOpener.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace tesvara::shim;
using tesvara::test::ScopedEnv;
using tesvara::test::TempDir;

namespace {

// Checks which URLs are handed to the desktop's opener and that they arrive there unchanged.
// RecordedStarts puts itself in place of the program starter for its lifetime, so the first test
// sees the argument lists without running anything. The other two leave the starter alone and
// steer the real start through PATH, once to a script that writes down its arguments and once to
// an empty folder.
class RecordedStarts {
public:
    RecordedStarts()
    {
        // The starter keeps a pointer to this object, so the destructor must take it out again.
        // Answering true stands for a program that started.
        setProgramStarter([this](const std::vector<std::string>& arguments) {
            starts.push_back(arguments);
            return true;
        });
    }
    ~RecordedStarts() { setProgramStarter(ProgramStarter()); }

    std::vector<std::vector<std::string>> starts;
};

} // namespace

TEST(UrlOpener, OnlyWebAndFileUrlsReachTheOpenerAsOneArgument)
{
    // The scheme is matched whole and in any case: HTTPS passes, httpx does not, nor does a web
    // address behind an option.
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"http://example.com/a?b=c&d=e", true},
        {"HTTPS://example.com/", true},
        {"file:///home/user/feed.xml", true},
        {"http://example.com/a b';$(touch /tmp/x)`id`|cat", true},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com/file", false},
        {"-e http://example.com/", false},
        {"--help", false},
        {"", false},
        {"httpx://example.com/", false},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so that the starts counted belong to this URL alone.
        RecordedStarts recorded;
        EXPECT_EQ(openUrlWithDesktop(c.url), c.opened) << c.url;
        if (!c.opened) {
            EXPECT_TRUE(recorded.starts.empty()) << c.url;
            continue;
        }
        std::vector<std::string> expected = desktopUrlOpenerCommand();
        expected.push_back(c.url);
        ASSERT_EQ(recorded.starts.size(), 1u) << c.url;
        EXPECT_EQ(recorded.starts[0], expected) << c.url;
    }
}

TEST(UrlOpener, TheOpenerIsStartedWithoutAShell)
{
    // An opener of our own, first in PATH, writes down the arguments it got.
    TempDir dir;
    const std::string opener = dir.file(desktopUrlOpenerCommand()[0]);
    {
        // The inner scope closes the file before it is run: the text must be on disk, and Linux
        // refuses to execute a file still open for writing.
        std::ofstream script(opener);
        // The arguments go to a second file that is renamed when complete, so the wait below never
        // finds half of them.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir.file("args.part")
               << "'\nmv '" << dir.file("args.part") << "' '" << dir.file("args") << "'\n";
    }
    ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
    ScopedEnv path("PATH", (dir.path() + ":/usr/bin:/bin").c_str());

    const std::string marker = dir.file("made-by-a-shell");
    // A shell would create the marker at either the semicolon or the $( ).
    const std::string url = "http://127.0.0.1/a b;touch " + marker + ";$(touch " + marker + ")";
    ASSERT_TRUE(openUrlWithDesktop(url));
    // The opener runs in its own process and may finish after the call returns.
    ASSERT_TRUE(tesvara::test::waitUntil([&] { return std::ifstream(dir.file("args")).good(); }));
    std::stringstream got;
    got << std::ifstream(dir.file("args")).rdbuf();
    EXPECT_EQ(got.str(), url + "\n");
    EXPECT_FALSE(std::ifstream(marker).good());
}

TEST(UrlOpener, AnOpenerThatIsMissingIsReported)
{
    TempDir dir;
    ScopedEnv path("PATH", dir.path().c_str());
    EXPECT_FALSE(openUrlWithDesktop("http://example.com/"));
}
