// test-labels: platform-popups first-start
// The launch button as a new user meets it: on a first start of
// tesvara-host on an X display started here, the configured product site's
// welcome page opens in a front tab of its own; the user closes it, and is
// back on their page. xdotool moves the pointer over one of its images and
// the button appears over the image's bottom-left corner; a click on it
// opens the viewer on the feed the image belongs to.
#include "platform/shim/raster/FramePng.h"
#include "support/ChildProcess.h"
#include "support/ColourCount.h"
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/ScratchInstall.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// The page's one image flows to the page's top-left corner at its width and
// height attributes, below the tab's toolbar; the button stands on the
// image's bottom-left corner.
constexpr int kImageLeft = 8, kImageTop = 8 + 32, kImageWidth = 160, kImageHeight = 120;
const char kTabClass[] = "^Stand-in Browser Tab$";

// Whether the tab's window shows its page's grey image box at the image's
// place (the window stands at the screen's top-left corner).
bool showsTheImage(const XDesktop& desktop, const std::string& tab)
{
    const boost::shared_ptr<shim::FrameBuffer> box =
        desktop.captureWindow(tab, kImageLeft + 40, kImageTop + 40, kImageWidth - 80, kImageHeight - 80);
    return box && pixelsNear(*box, Rgba{200, 200, 200}) == box->width() * box->height();
}

} // namespace

TEST(LaunchButtonOnX, HoveringAnImageShowsTheButtonAndAClickOpensTheViewerOnItsFeed)
{
    XvfbServer server(800, 600);
    ASSERT_TRUE(server.running()) << server.error();
    ThumbnailFeedServer feed;
    LoopbackServer site;
    site.server().Get("/welcome/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!DOCTYPE html><html><body><h1>Welcome</h1></body></html>", "text/html");
    });
    site.start();
    ScratchInstall install;
    ASSERT_TRUE(install.ready()) << install.error();
    std::ofstream(install.file("config.xml"))
        << "<Tesvara><Stats><ProductSite>127.0.0.1:" << site.port() << "</ProductSite></Stats></Tesvara>";
    // A home that never started.
    ScratchHome home;
    const std::string snapshot = home.file("viewer.png");
    const std::string script = home.file("commands.script");
    // Nothing but the click on the launch button opens the viewer.
    std::ofstream(script) << "open " << feed.pageUrl() << "\nwait-viewer\nsnapshot " << snapshot << "\nquit\n";

    // The desktop's browser is a recorder here: nothing leaves the machine.
    std::map<std::string, std::string> environment = home.environmentOnDisplay(server.display());
    environment["ERRORS"] = home.file("errors");
    const XDesktop desktop(server.display());
    // Bounded, so that a viewer that never opens fails the test instead of
    // hanging it.
    RunningProgram run({"/bin/bash", "-c", "\"$0\" \"$@\" 2>\"$ERRORS\"", "/usr/bin/timeout", "150",
                        install.host(), "--script", script},
                       environment);
    int status = -1;
    bool ended = false;
    // A tenth of a second passes, or the host's end is seen.
    const auto pause = [&] {
        if (!ended)
            ended = run.waitAtMost(0.1, &status);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    const auto errors = [&] {
        std::ifstream in(home.file("errors"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    // The welcome page comes to the front (the host names it as it opens),
    // in place of the user's page; the user closes its tab.
    std::string line;
    while (run.readLine(line) && line.find("/welcome/?") == std::string::npos) {
    }
    ASSERT_NE(line.find("/welcome/?"), std::string::npos) << "no welcome page opened: " << errors();
    std::string welcome;
    for (int i = 0; i < 300 && welcome.empty(); ++i) {
        const std::vector<std::string> tabs = desktop.visibleWindows(kTabClass);
        if (tabs.size() == 1 && !showsTheImage(desktop, tabs.front()))
            welcome = tabs.front();
        else
            pause();
    }
    ASSERT_FALSE(welcome.empty()) << "the welcome page did not come to the front";
    ASSERT_TRUE(desktop.requestClose(welcome));
    bool back = false;
    for (int i = 0; i < 300 && !back; ++i) {
        const std::vector<std::string> tabs = desktop.visibleWindows(kTabClass);
        back = tabs.size() == 1 && tabs.front() != welcome && showsTheImage(desktop, tabs.front());
        if (!back)
            pause();
    }
    ASSERT_TRUE(back) << "the user's page did not come back";

    // The program takes the page once it has loaded: until then the pointer
    // goes off and on the image again. The spot on the image is above where
    // the button stands.
    const char* const buttonClass = "^TesvaraLaunchButtonWindowClass$";
    std::string button;
    for (int i = 0; i < 30 && button.empty(); ++i) {
        desktop.movePointer(500, 400);
        desktop.movePointer(kImageLeft + 80, kImageTop + 30);
        button = desktop.waitForWindow(buttonClass, true, 2);
    }
    ASSERT_FALSE(button.empty()) << "no launch button over the image: " << errors();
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
    run.readRest();
    if (!ended)
        status = run.wait();
    ASSERT_TRUE(WIFEXITED(status)) << errors();
    ASSERT_EQ(WEXITSTATUS(status), 0) << errors();
    const boost::shared_ptr<shim::FrameBuffer> frame = shim::FramePng::read(snapshot);
    ASSERT_TRUE(frame) << "no snapshot at " << snapshot;
    for (int item = 0; item < ThumbnailFeedServer::kItems; ++item) {
        const Rgba colour = ThumbnailFeedServer::colour(item);
        EXPECT_GT(pixelsNear(*frame, colour), 500) << "item " << item;
    }
    // The welcome page, which the program opened on its own, stayed in its
    // tab.
    EXPECT_EQ(home.desktopOpened(), "");
}
