// test-labels: browser-road first-start threads
// Where the links the viewer follows out of itself go besides a tab: every
// one is printed, and only http and https ones the user clicked ever reach
// the desktop's browser, whether the browser opened them or the module fell
// back to the desktop itself; what became of each is told before the host
// ends.
#include "host/LinkOpener.h"

#include "platform/shim/msg/UserInput.h"
#include "platform/shim/shell/UrlOpener.h"
#include "support/TempDir.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara;
using namespace tesvara::host;

namespace {

// The desktop's browser as a recorder of the URLs it was given.
struct DesktopRecorder {
    std::vector<std::string> urls;
    shim::ProgramStarter starter()
    {
        return [this](const std::vector<std::string>& arguments) {
            EXPECT_EQ(arguments.front(), shim::desktopUrlOpenerCommand().front());
            urls.push_back(arguments.back());
            return true;
        };
    }
};

} // namespace

TEST(LinkOpener, OnlyWebLinksReachTheDesktop)
{
    const struct {
        const char* url;
        bool toDesktop;
    } cases[] = {
        {"http://example.com/photo", true},
        {"HTTPS://example.com/", true},
        {"javascript:alert(document.cookie)", false},
        {"JavaScript:void(0)", false},
        {"file:///etc/passwd", false},
        {"file://localhost/home/", false},
        {"data:text/html,<script>x</script>", false},
        {"ftp://example.com/", false},
        {" http://example.com/", false},
        {"http:example.com", false},
        {"-http://example.com/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        DesktopRecorder desktop;
        LinkOpener links(true, desktop.starter());
        EXPECT_TRUE(links.opened(c.url, true)) << c.url;
        EXPECT_EQ(desktop.urls.size(), c.toDesktop ? 1u : 0u) << c.url;
        EXPECT_EQ(links.openedUrls(), std::vector<std::string>{c.url});
    }
}

TEST(LinkOpener, WithoutTheDesktopNothingIsHandedOnButEveryLinkIsPrintedOnOneLine)
{
    DesktopRecorder desktop;
    LinkOpener links(false, desktop.starter());
    testing::internal::CaptureStdout();
    links.opened("https://example.com/a", true);
    links.opened("http://example.com/b\nopened https://elsewhere/", true);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(desktop.urls.empty());
    EXPECT_EQ(printed, "opened https://example.com/a\nopened http://example.com/b?opened https://elsewhere/\n");
}

TEST(LinkOpener, TheModulesOwnDesktopOpensComeThroughItOnceInstalled)
{
    DesktopRecorder desktop;
    {
        LinkOpener links(true, desktop.starter());
        links.install();
        testing::internal::CaptureStdout();
        {
            // In answer to a click.
            const shim::UserInputScope click(true);
            EXPECT_TRUE(shim::openUrlWithDesktop("http://example.com/page"));
            // Opened for the module, which asked for it, but not by the desktop.
            EXPECT_TRUE(shim::openUrlWithDesktop("file:///home/user/notes.txt"));
            EXPECT_FALSE(shim::openUrlWithDesktop("javascript:alert(1)"));
        }
        // Asked by the module on its own, where no tab took it (the feed road
        // has none): nothing opens it, and nothing says it opened.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(shim::openUrlWithDesktop("http://example.com/welcome/?g=id"));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("not opened: http://example.com/welcome/?g=id"),
                  std::string::npos);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "opened http://example.com/page\nopened file:///home/user/notes.txt\n");
        EXPECT_EQ(links.openedUrls(),
                  (std::vector<std::string>{"http://example.com/page", "file:///home/user/notes.txt"}));
    }
    EXPECT_EQ(desktop.urls, std::vector<std::string>{"http://example.com/page"});
}

TEST(LinkOpener, APageTheModuleOpensOnItsOwnStaysInItsTab)
{
    DesktopRecorder desktop;
    LinkOpener links(true, desktop.starter());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(links.opened("https://example.com/welcome/?g=id", false));
    EXPECT_TRUE(links.opened("https://example.com/clicked", true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "opened https://example.com/welcome/?g=id\nopened https://example.com/clicked\n");
    EXPECT_EQ(desktop.urls, std::vector<std::string>{"https://example.com/clicked"});
}

TEST(LinkOpener, ADesktopBrowserThatCannotStartIsAFailure)
{
    LinkOpener links(true, [](const std::vector<std::string>&) { return false; });
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(links.opened("https://example.com/", true));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be started"), std::string::npos);
}

// With the desktop's real opener (here a script early on the PATH), a link
// no tab took is printed as opened only once the opener has ended well; one
// it fails on is said to be not opened, with its exit status, and a tab's
// link stays opened but the failure is told.
TEST(LinkOpener, ALinkIsOpenedOnlyOnceTheDesktopsOpenerHasEndedWell)
{
    test::TempDir bin;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    const struct {
        const char* name;
        int exitStatus;
        bool throughTheModule;
        std::string printed;
        std::string said;
    } cases[] = {
        {"no tab, the opener succeeds", 0, true, "opened https://example.com/a\n", ""},
        {"no tab, the opener fails", 3, true, "",
         "tesvara-host: the desktop's opener (xdg-open) could not open https://example.com/a (exit status 3)\n"},
        {"a tab, the opener fails", 4, false, "opened https://example.com/a\n",
         "tesvara-host: the desktop's opener (xdg-open) could not open https://example.com/a (exit status 4)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream script(bin.file("xdg-open"));
            script << "#!/bin/sh\nexit " << c.exitStatus << "\n";
        }
        ASSERT_EQ(::chmod(bin.file("xdg-open").c_str(), 0700), 0);
        ::setenv("PATH", (bin.path() + ":" + path).c_str(), 1);
        LinkOpener links(true);
        links.install();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (c.throughTheModule) {
            const shim::UserInputScope click(true);
            EXPECT_TRUE(shim::openUrlWithDesktop("https://example.com/a"));
        } else {
            EXPECT_TRUE(links.opened("https://example.com/a", true));
        }
        EXPECT_TRUE(test::waitUntil([&links] { return links.desktopOpensEndedForTesting() == 1; }));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        ::setenv("PATH", path.c_str(), 1);
    }
}

// A run of the desktop's opener still going as the host ends: the host
// waits for it, within its time, and tells what became of the link; one
// that outlasts that time is said not to have ended in time, and its end is
// then not told. The opener here ends only when the test lets it, with the
// exit status the test gives it.
TEST(LinkOpener, WhatBecameOfEachOpenerIsToldBeforeTheHostEnds)
{
    test::TempDir bin;
    const std::string release = bin.file("release");
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    // Held open for writing by the test alone (no child inherits it): the
    // opener's read waits for the line the test writes, a write never waits
    // for an opener that has not started, and an opener still reading when
    // the test program ends reads the end of its input and ends too.
    const int releaseFd = ::open(release.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(releaseFd, 0);
    {
        std::ofstream script(bin.file("xdg-open"));
        script << "#!/bin/sh\nread status < '" << release << "'\nexit \"$status\"\n";
    }
    ASSERT_EQ(::chmod(bin.file("xdg-open").c_str(), 0700), 0);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin.path() + ":" + path).c_str(), 1);
    const struct {
        const char* name;
        int exitStatus;
        bool endsInTime;
        std::string printed;
        std::string said;
    } cases[] = {
        {"it ends well while the host waits", 0, true, "opened https://example.com/a\n", ""},
        {"it fails while the host waits", 5, true, "",
         "tesvara-host: the desktop's opener (xdg-open) could not open https://example.com/a (exit status 5)\n"},
        {"it outlasts the host's time", 0, false, "",
         "tesvara-host: the desktop's opener (xdg-open) did not end in time to tell whether it opened "
         "https://example.com/a\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkOpener links(true);
        links.install();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            const shim::UserInputScope click(true);
            EXPECT_TRUE(shim::openUrlWithDesktop("https://example.com/a"));
        }
        const auto letTheOpenerEnd = [&] {
            const std::string line = std::to_string(c.exitStatus) + "\n";
            EXPECT_EQ(::write(releaseFd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        };
        if (c.endsInTime) {
            std::thread host([&links] {
                links.finishDesktopOpens(std::chrono::steady_clock::now() + std::chrono::hours(1));
            });
            EXPECT_TRUE(test::waitUntil([&links] { return links.finishingForTesting(); }));
            letTheOpenerEnd();
            host.join();
            // Told before the wait returned.
            EXPECT_EQ(links.desktopOpensEndedForTesting(), 1);
        } else {
            links.finishDesktopOpens(std::chrono::steady_clock::now());
            letTheOpenerEnd();
            EXPECT_TRUE(test::waitUntil([&links] { return links.desktopOpensEndedForTesting() == 1; }));
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
    ::setenv("PATH", path.c_str(), 1);
    ::close(releaseFd);
}
