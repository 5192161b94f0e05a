// test-labels: platform-popups
// The launch button as a user meets it: tesvara-host shows a page on an X
// display started here, xdotool moves the pointer over one of its images and
// the button appears over the image's bottom-left corner; a click on it
// opens the viewer on the feed the image belongs to.
#include "platform/shim/raster/FramePng.h"
#include "support/ColourCount.h"
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

// The page's one image flows to the page's top-left corner at its width and
// height attributes, below the tab's toolbar; the button stands on the
// image's bottom-left corner.
constexpr int kImageLeft = 8, kImageTop = 8 + 32, kImageWidth = 160, kImageHeight = 120;

} // namespace

TEST(LaunchButtonOnX, HoveringAnImageShowsTheButtonAndAClickOpensTheViewerOnItsFeed)
{
    XvfbServer server(800, 600);
    ASSERT_TRUE(server.running()) << server.error();
    ThumbnailFeedServer feed;
    ScratchHome home;
    // Not the first start: no welcome page takes the front tab.
    std::string firstStart;
    ASSERT_TRUE(home.startOnce(kHost, &firstStart)) << firstStart;
    const std::string snapshot = home.file("viewer.png");
    const std::string script = home.file("commands.script");
    // Nothing but the click on the launch button opens the viewer.
    std::ofstream(script) << "open " << feed.pageUrl() << "\nwait-viewer\nsnapshot " << snapshot << "\nquit\n";

    std::map<std::string, std::string> environment = home.environment();
    environment["DISPLAY"] = server.display();
    environment["TESVARA_NULL_DISPLAY"] = "0";
    environment["TESVARA_SOFTWARE_RENDERING"] = "1";
    const XDesktop desktop(server.display());
    // Bounded, so that a viewer that never opens fails the test instead of
    // hanging it.
    std::string errors;
    std::future<int> run = std::async(std::launch::async, [&] {
        return runProgram({"/bin/bash", "-c", "\"$0\" \"$@\" 2>&1 >/dev/null", "/usr/bin/timeout", "150", kHost,
                           "--script", script},
                          environment, &errors);
    });
    const auto hostEnded = [&] { return run.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; };

    // The tab's window shows the page.
    std::string tab;
    for (int i = 0; i < 60 && tab.empty() && !hostEnded(); ++i)
        tab = desktop.waitForWindow("^Stand-in Browser Tab$", true, 1);
    ASSERT_FALSE(tab.empty()) << "no tab window appeared: " << (hostEnded() ? errors : "");

    // The program takes the page once it has loaded: until then the pointer
    // goes off and on the image again. The spot on the image is above where
    // the button stands.
    const char* const buttonClass = "^TesvaraLaunchButtonWindowClass$";
    std::string button;
    for (int i = 0; i < 30 && button.empty() && !hostEnded(); ++i) {
        desktop.movePointer(500, 400);
        desktop.movePointer(kImageLeft + 80, kImageTop + 30);
        button = desktop.waitForWindow(buttonClass, true, 2);
    }
    ASSERT_FALSE(button.empty()) << "no launch button over the image: " << (hostEnded() ? errors : "");
    XDesktop::Geometry geometry;
    ASSERT_TRUE(desktop.geometryOf(button, geometry));
    EXPECT_EQ(geometry.x, kImageLeft);
    EXPECT_EQ(geometry.y + geometry.height, kImageTop + kImageHeight);
    EXPECT_GT(geometry.width, 0);
    EXPECT_LT(geometry.width, kImageWidth);

    // Off the image the button goes; back on, it comes again.
    desktop.movePointer(500, 400);
    EXPECT_TRUE(desktop.waitForWindow(buttonClass, false, 30).empty()) << "the button stayed off the image";
    desktop.movePointer(kImageLeft + 80, kImageTop + 30);
    ASSERT_FALSE(desktop.waitForWindow(buttonClass, true, 30).empty()) << "no button back on the image";

    // A click on the button opens the viewer on the image's feed: its items'
    // pictures are what the viewer shows.
    ASSERT_TRUE(desktop.click(geometry.x + geometry.width / 2, geometry.y + geometry.height / 2));
    ASSERT_EQ(run.wait_for(std::chrono::seconds(150)), std::future_status::ready) << "the host did not end";
    ASSERT_EQ(run.get(), 0) << errors;
    const boost::shared_ptr<shim::FrameBuffer> frame = shim::FramePng::read(snapshot);
    ASSERT_TRUE(frame) << "no snapshot at " << snapshot;
    for (int item = 0; item < ThumbnailFeedServer::kItems; ++item) {
        const Rgba colour = ThumbnailFeedServer::colour(item);
        EXPECT_GT(pixelsNear(*frame, colour), 500) << "item " << item;
    }
}
