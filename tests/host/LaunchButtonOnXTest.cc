// test-labels: platform-popups first-start
// The launch button as a new user meets it: on a first start of
// tesvara-host on an X display started here, the configured product site's
// welcome page opens in a front tab of its own; the user closes it, and is
// back on their page. xdotool moves the pointer over one of its images and
// the button appears over the image's bottom-left corner; a click on it
// opens the viewer on the feed the image belongs to.
#include "platform/shim/raster/FrameBuffer.h"
#include "support/ChildProcess.h"
#include "support/ColourCount.h"
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/ScratchInstall.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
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
    const std::string script = home.file("commands.script");
    // Nothing but the click on the launch button opens the viewer. The host
    // stays while it shows a window, at the user's pace: the test closes
    // them as the user does.
    std::ofstream(script) << "open " << feed.pageUrl() << "\n";

    // The desktop's browser is a recorder here: nothing leaves the machine.
    std::map<std::string, std::string> environment = home.environmentOnDisplay(server.display());
    const XDesktop desktop(server.display());
    // Bounded, so that a viewer that never opens fails the test instead of
    // hanging it.
    RunningProgram run(home.withErrorsToFile({"/usr/bin/timeout", "150", install.host(), "--script", script}),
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
    // The host names the page before its tab is made, and the user's tab may
    // not show its page yet: the welcome tab is the one made after the
    // user's (Xlib numbers a program's windows in the order it makes them),
    // once it alone is shown.
    std::string welcome;
    for (int i = 0; i < 300 && welcome.empty(); ++i) {
        std::vector<unsigned long> made;
        for (const std::string& tab : desktop.windows(kTabClass))
            made.push_back(std::stoul(tab));
        const std::vector<std::string> shown = desktop.visibleWindows(kTabClass);
        if (made.size() == 2 && shown.size() == 1
            && std::stoul(shown.front()) == *std::max_element(made.begin(), made.end()))
            welcome = shown.front();
        else
            pause();
    }
    ASSERT_FALSE(welcome.empty()) << "the welcome page did not come to the front";
    ASSERT_TRUE(desktop.requestClose(welcome));
    std::string userTab;
    for (int i = 0; i < 300 && userTab.empty(); ++i) {
        const std::vector<std::string> tabs = desktop.visibleWindows(kTabClass);
        if (tabs.size() == 1 && tabs.front() != welcome && showsTheImage(desktop, tabs.front()))
            userTab = tabs.front();
        else
            pause();
    }
    ASSERT_FALSE(userTab.empty()) << "the user's page did not come back";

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
    // pictures are what the screen shows.
    ASSERT_TRUE(desktop.click(geometry.x + geometry.width / 2, geometry.y + geometry.height / 2));
    const char* const viewerClass = "^TesvaraPixoWindowClass$";
    std::string viewer;
    for (int i = 0; i < 60 && viewer.empty() && !ended; ++i) {
        viewer = desktop.waitForWindow(viewerClass, true, 1);
        if (viewer.empty())
            pause();
    }
    ASSERT_FALSE(viewer.empty()) << "the click opened no viewer: " << errors();
    std::vector<int> shown(ThumbnailFeedServer::kItems, 0);
    const auto showsEveryItem = [&shown] {
        return std::all_of(shown.begin(), shown.end(), [](int pixels) { return pixels > 500; });
    };
    for (int look = 0; look < 300 && !showsEveryItem(); ++look) {
        if (const boost::shared_ptr<shim::FrameBuffer> screen = desktop.capture(0, 0, 800, 600)) {
            for (int item = 0; item < ThumbnailFeedServer::kItems; ++item)
                shown[item] = pixelsNear(*screen, ThumbnailFeedServer::colour(item));
        }
        if (!showsEveryItem())
            pause();
    }
    for (int item = 0; item < ThumbnailFeedServer::kItems; ++item)
        EXPECT_GT(shown[item], 500) << "item " << item << " is not on the screen";

    // The user closes the viewer, then their tab: the host ends.
    ASSERT_TRUE(desktop.requestClose(viewer));
    EXPECT_TRUE(desktop.waitForWindow(viewerClass, false, 30).empty()) << "the viewer did not close";
    ASSERT_TRUE(desktop.requestClose(userTab));
    run.readRest();
    if (!ended)
        status = run.wait();
    ASSERT_TRUE(WIFEXITED(status)) << errors();
    ASSERT_EQ(WEXITSTATUS(status), 0) << errors();
    // The welcome page, which the program opened on its own, stayed in its
    // tab.
    EXPECT_EQ(home.desktopOpened(), "");
}
