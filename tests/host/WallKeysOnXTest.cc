// test-labels: first-start viewer-wall
// The wall's keys as a new user presses them on a display: with nothing
// selected, Right and then Space 50 ms later (the focus still moving to the
// first picture) open the first picture in the detail view and start the
// slideshow, which moves on to the second by itself. What the screen shows
// is judged. Real clock, as a user's.
#include "support/ColourCount.h"
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <functional>
#include <map>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
const char kViewerClass[] = "^TesvaraPixoWindowClass$";

bool screenShows(const XDesktop& desktop, const std::function<bool(const shim::FrameBuffer&)>& shows)
{
    return desktop.waitUntilScreenShows(kScreenWidth, kScreenHeight, shows);
}

// The detail view of one item: its colour fills far more of the screen than
// any other, which the wall shows alike.
std::function<bool(const shim::FrameBuffer&)> detailOf(int item)
{
    return [item](const shim::FrameBuffer& screen) {
        const int shown = pixelsNear(screen, ThumbnailFeedServer::colour(item));
        for (int other = 0; other < ThumbnailFeedServer::kItems; ++other) {
            if (other != item && shown <= 4 * pixelsNear(screen, ThumbnailFeedServer::colour(other)))
                return false;
        }
        return shown > 20000;
    };
}

} // namespace

TEST(WallKeysOnX, SpaceRightAfterAnArrowStartsTheSlideshow)
{
    XvfbServer display(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(display.running()) << display.error();
    ThumbnailFeedServer feed;
    ScratchHome home;
    std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
    environment.erase("TESVARA_TEST_CLOCK");
    RunningProgram host(home.withErrorsToFile({kHost, "--launch-feed", feed.feedUrl()}), environment);
    const XDesktop desktop(display.display());
    ASSERT_FALSE(desktop.waitForWindow(kViewerClass, true, 60).empty()) << fileText(home.file("errors"));
    ASSERT_TRUE(screenShows(desktop, [](const shim::FrameBuffer& screen) {
        for (int item = 0; item < ThumbnailFeedServer::kItems; ++item) {
            if (pixelsNear(screen, ThumbnailFeedServer::colour(item)) < 500)
                return false;
        }
        return true;
    })) << "the wall did not show the pictures";

    ASSERT_TRUE(desktop.pressKeys({"Right", "space"}, 50));
    EXPECT_TRUE(screenShows(desktop, detailOf(0))) << "the detail view did not show the first picture";
    // The slideshow shows each picture for a few seconds once it has loaded.
    EXPECT_TRUE(screenShows(desktop, detailOf(1))) << "the slideshow did not move on";

    // Escape goes back to the wall, and again leaves the viewer.
    for (int press = 0; press < 5 && !desktop.visibleWindow(kViewerClass).empty(); ++press) {
        ASSERT_TRUE(desktop.pressKey("Escape"));
        desktop.waitForWindow(kViewerClass, false, 5);
    }
    int status = -1;
    ASSERT_TRUE(host.waitAtMost(60, &status)) << "the host kept running after Escape";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << fileText(home.file("errors"));
}
