// test-labels: first-start browser-road
// A page as the web has them, opened as a new user opens it (`--open`): it
// announces a feed that works and holds a picture, and has frames whose
// servers accept the connection and never answer, or trickle a byte at a
// time (an advertisement, a counter, an address a firewall drops). The tab
// draws the page at once, while its frames wait; the frames are given up at
// their bound, and the viewer shows the feed's pictures within 20 s of the
// start. Escape and a close of the tab end the host, status 0, nothing said,
// whether the user waited for the feed's pictures or left the viewer as it
// showed, before the host could look at it. What the screen shows is
// judged. Real clock, as a user's.
#include "support/ColourCount.h"
#include "support/DisplayLanes.h"
#include "support/Fixtures.h"
#include "support/HoldingPort.h"
#include "support/HostRun.h"
#include "support/SlowFramesServer.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
const char kTabClass[] = "^Stand-in Browser Tab$";
const char kViewerClass[] = "^TesvaraPixoWindowClass$";
// Conditions the test waits for, generous for a busy machine.
constexpr double kStepSeconds = 60;
// What a new user waits for the viewer, the frames' bound included.
constexpr double kViewerSeconds = 20;
// A few seconds, as a user counts them.
constexpr double kEndSeconds = 10;
// From a close of the last window to the host's end.
constexpr double kCloseEndSeconds = 5;

// A page that announces a feed that works and holds a picture, with frames
// that never answer and, with `trickling`, one that sends a byte at a time.
struct StallingPage {
    StallingPage(const std::string& feedUrl, int silentFrames, bool trickling)
        : page(trickling ? std::vector<SlowFramesServer::Frame>{SlowFramesServer::Trickling}
                         : std::vector<SlowFramesServer::Frame>{},
               "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Four\" href=\"" + feedUrl + "\">",
               body(feedUrl, silentFrames))
    {
    }
    std::string body(const std::string& feedUrl, int silentFrames) const
    {
        std::string html = "<p><img id=\"first\" src=\"" + feedUrl.substr(0, feedUrl.rfind('/'))
                           + "/thumbs/0.jpg\" width=\"160\" height=\"120\"></p>";
        for (int n = 1; n <= silentFrames; ++n)
            html += "<iframe src=\"" + silent.url("/ad-" + std::to_string(n) + ".html") + "\"></iframe>";
        return html;
    }

    HoldingPort silent;
    SlowFramesServer page;
};

// The tab's page: white, with the picture's grey box (160 by 120) on it.
bool showsThePage(const shim::FrameBuffer& screen)
{
    return pixelsNear(screen, Rgba{255, 255, 255}) > 200000 && pixelsNear(screen, Rgba{200, 200, 200}) > 15000;
}

} // namespace

TEST(SilentFramesOnX, ThePageIsDrawnAtOnceAndItsViewerComesOnceItsFramesAreGivenUp)
{
    XvfbServer display(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(display.running()) << display.error();
    ThumbnailFeedServer feed;
    const struct {
        const char* name;
        int silent;
        bool trickling;
    } cases[] = {
        {"one silent frame", 1, false},
        {"three silent frames and a trickling one", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StallingPage stalling(feed.feedUrl(), c.silent, c.trickling);
        HoldingPort& silent = stalling.silent;
        SlowFramesServer& page = stalling.page;
        ScratchHome home;
        // Past the first start, whose welcome page would be a tab of its own.
        std::string firstStart;
        ASSERT_TRUE(home.startOnce(kHost, &firstStart)) << firstStart;
        std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
        environment.erase("TESVARA_TEST_CLOCK");
        const auto started = std::chrono::steady_clock::now();
        RunningProgram host(home.withErrorsToFile({kHost, "--open", page.pageUrl()}), environment);
        const XDesktop desktop(display.display());
        const auto errors = [&home] { return fileText(home.file("errors")); };

        // Every frame is asked for, and the page shows while none has been
        // given up.
        ASSERT_TRUE(!c.trickling || page.waitUntilAllAskedFor(kStepSeconds)) << errors();
        for (int look = 0; look < 600 && silent.connections() < c.silent; ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(silent.connections(), c.silent) << errors();
        ASSERT_TRUE(desktop.waitUntilScreenShows(kScreenWidth, kScreenHeight, showsThePage, kStepSeconds))
            << "the tab did not draw its page: " << errors();
        EXPECT_EQ(silent.givenUp(), 0) << "the page was drawn only once its frames were given up";
        EXPECT_EQ(page.givenUp(), std::vector<std::string>{});

        // Given up at their bound, the frames let the page complete: the
        // viewer comes, on the feed's pictures.
        ASSERT_FALSE(desktop.waitForWindow(kViewerClass, true, kStepSeconds).empty()) << errors();
        const double viewerSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LT(viewerSeconds, kViewerSeconds) << errors();
        EXPECT_EQ(silent.givenUp(), c.silent) << "the viewer came before the frames were given up";
        EXPECT_TRUE(
            desktop.waitUntilScreenShows(kScreenWidth, kScreenHeight, ThumbnailFeedServer::shownOn, kStepSeconds))
            << errors();

        // The user leaves: Escape, then the tab.
        ASSERT_TRUE(desktop.pressKey("Escape"));
        ASSERT_TRUE(desktop.waitForWindow(kViewerClass, false, kStepSeconds).empty()) << errors();
        const std::string tab = desktop.visibleWindow(kTabClass);
        ASSERT_FALSE(tab.empty());
        ASSERT_TRUE(desktop.requestClose(tab));
        int status = -1;
        ASSERT_TRUE(host.waitAtMost(kEndSeconds, &status)) << "the host kept running after its tab was closed";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << errors();
        EXPECT_EQ(errors(), "");
    }
}

// The user leaves the viewer as it shows, before the host has looked at it,
// on a page whose frames stall, then closes the tab: no failure, nothing
// said, the host gone within seconds of the close. Runs on a display with a
// window manager and one without, side by side.
TEST(SilentFramesOnX, LeavingTheViewerAsItShowsThenClosingTheTabEndsTheHostWithNothingSaid)
{
    ThumbnailFeedServer feed;
    const std::string feedUrl = feed.feedUrl();
    const auto oneRun = [&feedUrl](const XvfbServer& display) -> std::string {
        StallingPage stalling(feedUrl, 3, true);
        const XDesktop desktop(display.display());
        ScratchHome home;
        std::string firstStart;
        if (!home.startOnce(kHost, &firstStart))
            return firstStart;
        std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
        environment.erase("TESVARA_TEST_CLOCK");
        RunningProgram host(home.withErrorsToFile({kHost, "--open", stalling.page.pageUrl()}), environment);
        const auto errors = [&home] { return " (standard error: " + fileText(home.file("errors")) + ")"; };
        if (desktop.waitForWindow(kViewerClass, true, kStepSeconds).empty())
            return "the viewer did not open" + errors();
        if (!desktop.pressKey("Escape") || !desktop.waitForWindow(kViewerClass, false, kStepSeconds).empty())
            return "Escape did not close the viewer";
        const std::string tab = desktop.visibleWindow(kTabClass);
        if (tab.empty() || !desktop.requestClose(tab))
            return "no tab to close" + errors();
        int status = -1;
        if (!host.waitAtMost(kCloseEndSeconds, &status))
            return "the host kept running after its tab was closed" + errors();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fileText(home.file("errors")).empty())
            return "status " + std::to_string(status) + errors();
        return std::string();
    };
    for (const LaneRun& run : runOnDisplays(2, 4, kScreenWidth, kScreenHeight, oneRun))
        EXPECT_EQ(run.failure, "") << run.where;
}
