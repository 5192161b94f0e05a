// test-labels: first-start browser-road
// A tab closed through the window manager while its page's frames are still
// loading from servers that trickle or never answer: the loads end with it,
// the frames not yet asked for never are, and the host ends within the half
// minute the README promises, on the page road and on a script's open alike,
// with status 0 and nothing said: the user left.
// Real clock, as a user's.
#include "support/ChildProcess.h"
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/SlowFramesServer.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");
const char kTabClass[] = "^Stand-in Browser Tab$";
// Conditions the test waits for, generous for a busy machine.
constexpr double kStepSeconds = 120;
// The README: work still under way holds the host half a minute at most once
// its last window is closed; a few seconds more for the process to go.
constexpr double kEndSeconds = 35;

} // namespace

TEST(TabClosedWhileFramesLoadOnX, TheLoadsEndWithTheTabAndTheHostEndsWithinHalfAMinute)
{
    const struct {
        const char* name;
        bool trickle;
        // The page road, else a script that opens the page.
        bool pageRoad;
    } cases[] = {
        {"--open, frames that trickle", true, true},
        {"a script's open, frames that never answer", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlowFramesServer frames(c.trickle);
        XvfbServer display(800, 600);
        ASSERT_TRUE(display.running()) << display.error();
        ScratchHome home;
        // Past the first start, whose welcome page would be a tab of its own.
        std::string firstStart;
        ASSERT_TRUE(home.startOnce(kHost, &firstStart)) << firstStart;
        std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
        environment.erase("TESVARA_TEST_CLOCK");
        const std::string script = home.file("open.script");
        std::ofstream(script) << "open " << frames.pageUrl() << "\n";
        RunningProgram host(
            home.withErrorsToFile({kHost, c.pageRoad ? "--open" : "--script", c.pageRoad ? frames.pageUrl() : script}),
            environment);
        const XDesktop desktop(display.display());
        const std::string tab = desktop.waitForWindow(kTabClass, true, kStepSeconds);
        ASSERT_FALSE(tab.empty()) << fileText(home.file("errors"));
        // The page has loaded and its first frame is on its way.
        ASSERT_TRUE(frames.waitUntilAskedFor("/frame-1.html", kStepSeconds)) << fileText(home.file("errors"));

        ASSERT_TRUE(desktop.requestClose(tab));
        int status = -1;
        ASSERT_TRUE(host.waitAtMost(kEndSeconds, &status))
            << "the host kept running after its tab was closed; frames asked for: " << frames.asked().size();
        const std::string errors = fileText(home.file("errors"));
        EXPECT_EQ(frames.asked(), std::vector<std::string>{"/frame-1.html"});
        // Neither a tab that held the host past its limits nor one it gave up on.
        EXPECT_EQ(errors.find("did not answer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("still busy"), std::string::npos) << errors;
        // The user left: no failure, and nothing to say.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << errors;
        EXPECT_EQ(errors, "");
    }
}
