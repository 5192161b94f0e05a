// test-labels: first-start browser-road
// A tab closed through the window manager while its page's frames, all
// asked for at once, are still loading from servers that trickle or never
// answer: the loads end with it, none is asked for again, and the host ends
// within a few seconds, on the page road and on a script's open alike, with
// status 0 and nothing said: the user left.
// Real clock, as a user's.
#include "support/ChildProcess.h"
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/SlowFramesServer.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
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
// A few seconds, as a user counts them: the loads end with the close, and
// nothing else holds the host.
constexpr double kEndSeconds = 10;

} // namespace

TEST(TabClosedWhileFramesLoadOnX, TheLoadsEndWithTheTabAndTheHostEndsWithinAFewSeconds)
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
        // The page has loaded and its frames are on their way, side by side.
        ASSERT_TRUE(frames.waitUntilAllAskedFor(kStepSeconds)) << fileText(home.file("errors"));

        ASSERT_TRUE(desktop.requestClose(tab));
        int status = -1;
        ASSERT_TRUE(host.waitAtMost(kEndSeconds, &status))
            << "the host kept running after its tab was closed; frames asked for: " << frames.asked().size();
        const std::string errors = fileText(home.file("errors"));
        std::vector<std::string> asked = frames.asked();
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<std::string>{"/frame-1.html", "/frame-2.html", "/frame-3.html"}));
        // Neither a tab that held the host past its limits nor one it gave up on.
        EXPECT_EQ(errors.find("did not answer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("still busy"), std::string::npos) << errors;
        // The user left: no failure, and nothing to say.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << errors;
        EXPECT_EQ(errors, "");
    }
}
