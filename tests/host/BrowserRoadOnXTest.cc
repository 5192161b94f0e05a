// test-labels: browser-road
// The road a user takes by hand on an X display started here, with xdotool
// for the mouse: the tab's toolbar button and the launch button over a
// page's image can be seen and clicked and open the viewer; the viewer
// minimised or left by a link keeps the host running, with the button that
// returns to it; a link out reaches a new tab and the desktop's browser (a
// recorder in its place); the host ends once the user has closed the viewer
// and the tab.
#include "host/TabToolbar.h"
#include "platform/shim/raster/FramePng.h"
#include "support/ColourCount.h"
#include "support/Fixtures.h"
#include "support/GoldenImage.h"
#include "support/HostRun.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

constexpr int kScreenWidth = 800, kScreenHeight = 600;
const char kTabClass[] = "^Stand-in Browser Tab$";
const char kViewerClass[] = "^TesvaraPixoWindowClass$";
const char kLaunchButtonClass[] = "^TesvaraLaunchButtonWindowClass$";
const char kReturnButtonClass[] = "^ReturnToTesvaraWindowClass$";

// The page's one image, below the toolbar, and the launch button's image.
constexpr int kImageLeft = 8, kImageTop = 8 + host::TabToolbar::kHeight, kImageWidth = 160, kImageHeight = 120;
constexpr int kLaunchWidth = 92, kLaunchHeight = 26;

// The viewer's minimise button, at the right of its top bar.
constexpr int kMinimiseX = kScreenWidth - 59 + 17, kMinimiseY = 17;
// On the wall of the four items, the first item's picture; once it is
// clicked, the open-link button of its caption strip.
constexpr int kFirstItemX = 445, kFirstItemY = 185;
constexpr int kOpenLinkX = 594, kOpenLinkY = 539;
// A point inside the clicked item's picture once it is shown alone.
constexpr int kItemShownX = 400, kItemShownY = 215;

// What the host may take over its whole run (its own waits for the viewer to
// show and to settle among it) before it is ended: a bound, so that a host
// that never ends fails the test instead of hanging it, and far beyond what a
// busy machine takes.
constexpr int kHostSeconds = 600;
// Seconds a step the test waits for may take (a window to show, the
// desktop's browser to be given a link, a tab to fetch it), as long as the
// host runs.
constexpr int kStepSeconds = 120;

// The host run on the display, in a scratch home, with a recorder in place of
// the desktop's browser.
class HostOnX {
public:
    HostOnX() : desktop_(server_.display())
    {
        if (!server_.running())
            return;
        ready_ = home_.startOnce(kHost, &errors_);
    }
    ~HostOnX()
    {
        // A host still running at the end ends with the display.
        if (run_.valid())
            run_.wait_for(std::chrono::seconds(kHostSeconds));
    }

    bool ready() const { return server_.running() && ready_; }
    std::string error() const { return server_.running() ? errors_ : server_.error(); }
    const XDesktop& desktop() const { return desktop_; }
    const ScratchHome& home() const { return home_; }

    // Starts the host on a script that opens the page in a tab, then runs
    // the commands; it runs in the background. The tab's window once it is
    // shown, or empty.
    std::string startOnPage(const std::string& pageUrl, const std::string& commands)
    {
        const std::string path = home_.file("commands.script");
        std::ofstream(path) << "open " << pageUrl << "\n" << commands;
        std::map<std::string, std::string> environment = home_.environmentOnDisplay(server_.display());
        run_ = std::async(std::launch::async, [this, environment, path] {
            return runProgram(home_.withErrorsToFile({"/usr/bin/timeout", std::to_string(kHostSeconds), kHost,
                                                      "--script", path}),
                              environment, &output_);
        });
        return waitForWindow(kTabClass);
    }

    bool ended() const { return run_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }
    // Waits for the host to end; its status, or -1 when it did not.
    int status()
    {
        if (run_.wait_for(std::chrono::seconds(kHostSeconds)) != std::future_status::ready)
            return -1;
        return run_.get();
    }
    // What it printed; complete once it has ended.
    const std::string& output() const { return output_; }
    std::string errors() const
    {
        std::ifstream in(home_.errorsFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The URLs the desktop's browser was given, one a line.
    std::string desktopOpened() const { return home_.desktopOpened(); }

    // Waits for the window of that class as long as the host runs.
    std::string waitForWindow(const char* windowClass, bool shown = true)
    {
        std::string found;
        for (int i = 0; i < kStepSeconds && found.empty() == shown && !ended(); ++i)
            found = desktop_.waitForWindow(windowClass, shown, 1);
        return found;
    }

private:
    XvfbServer server_{kScreenWidth, kScreenHeight};
    XDesktop desktop_;
    ScratchHome home_;
    bool ready_ = false;
    std::string errors_;
    std::string output_;
    std::future<int> run_;
};

// The pictures the viewer shows: each item's colour covers a good part of
// the snapshot.
::testing::AssertionResult showsTheFeed(const std::string& snapshot)
{
    const boost::shared_ptr<shim::FrameBuffer> frame = shim::FramePng::read(snapshot);
    if (!frame)
        return ::testing::AssertionFailure() << "no snapshot at " << snapshot;
    for (int item = 0; item < ThumbnailFeedServer::kItems; ++item) {
        if (pixelsNear(*frame, ThumbnailFeedServer::colour(item)) <= 500)
            return ::testing::AssertionFailure() << "item " << item << " is not shown";
    }
    return ::testing::AssertionSuccess();
}

// What the screen shows in the rectangle once it stays the same for a few
// looks in a row and `ready` accepts it; null when it never does (within
// kStepSeconds and more: a look takes a tenth of a second and its capture).
boost::shared_ptr<shim::FrameBuffer> settledCapture(const XDesktop& desktop, int x, int y, int width, int height,
                                                    const std::function<bool(const shim::FrameBuffer&)>& ready)
{
    boost::shared_ptr<shim::FrameBuffer> last;
    int same = 0;
    for (int look = 0; look < kStepSeconds * 10; ++look) {
        boost::shared_ptr<shim::FrameBuffer> frame = desktop.capture(x, y, width, height);
        if (!frame)
            return nullptr;
        const bool unchanged = last && std::memcmp(last->pixels(), frame->pixels(),
                                                   static_cast<size_t>(frame->pitch()) * height) == 0;
        same = unchanged && ready(*frame) ? same + 1 : 0;
        last = frame;
        if (same >= 3)
            return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

// Moves the pointer off and onto the page's image until the launch button
// shows; the program takes the page only once it has loaded.
std::string hoverTheImage(HostOnX& host)
{
    std::string button;
    for (int i = 0; i < kStepSeconds / 2 && button.empty() && !host.ended(); ++i) {
        host.desktop().movePointer(kScreenWidth - 100, kScreenHeight - 100);
        host.desktop().movePointer(kImageLeft + 80, kImageTop + 30);
        button = host.desktop().waitForWindow(kLaunchButtonClass, true, 2);
    }
    return button;
}

// The user's road to the viewer by the toolbar: one press, once the program
// has taken the page (it shows the launch button over the page's image
// then); a press before that does nothing. The viewer's window, or empty.
std::string openTheViewerWithTheToolbarButton(HostOnX& host)
{
    if (hoverTheImage(host).empty())
        return std::string();
    const shim::RECT square = host::TabToolbar::buttonRect(0);
    if (!host.desktop().click((square.left + square.right) / 2, (square.top + square.bottom) / 2))
        return std::string();
    return host.waitForWindow(kViewerClass);
}

} // namespace

TEST(BrowserRoadOnX, TheLaunchButtonStandsOverTheTabAtItsImagesSizeAndAClickOpensTheViewer)
{
    ThumbnailFeedServer feed;
    HostOnX host;
    ASSERT_TRUE(host.ready()) << host.error();
    const std::string snapshot = host.home().file("viewer.png");
    ASSERT_FALSE(host.startOnPage(feed.pageUrl(), "wait-viewer\nsnapshot " + snapshot + "\nquit\n").empty())
        << "no tab window appeared: " << host.errors();

    const std::string button = hoverTheImage(host);
    ASSERT_FALSE(button.empty()) << "no launch button over the image: " << host.errors();
    XDesktop::Geometry geometry;
    ASSERT_TRUE(host.desktop().geometryOf(button, geometry));
    EXPECT_EQ(geometry.x, kImageLeft);
    EXPECT_EQ(geometry.y + geometry.height, kImageTop + kImageHeight);
    EXPECT_EQ(geometry.width, kLaunchWidth);
    EXPECT_EQ(geometry.height, kLaunchHeight);

    // The tab with its toolbar, and the button drawn over the image: the
    // button's middle is neither the page's white nor the image's grey.
    const boost::shared_ptr<shim::FrameBuffer> screen =
        settledCapture(host.desktop(), 0, 0, 400, 200, [&](const shim::FrameBuffer& frame) {
            const uint32_t middle = frame.row(geometry.y + geometry.height / 2)[geometry.x + geometry.width / 2];
            return (middle & 0xFFFFFFu) != 0xFFFFFFu && (middle & 0xFFFFFFu) != 0xC8C8C8u;
        });
    ASSERT_TRUE(screen) << "the screen did not settle with the button drawn";
    EXPECT_TRUE(matchesGolden(*screen, "host/browser-road/tab-with-toolbar-and-launch-button.png"));

    // The click lands on the button, above the tab, and opens the viewer on
    // the image's feed.
    ASSERT_TRUE(host.desktop().click(geometry.x + geometry.width / 2, geometry.y + geometry.height / 2));
    ASSERT_EQ(host.status(), 0) << host.errors();
    EXPECT_TRUE(showsTheFeed(snapshot));
}

TEST(BrowserRoadOnX, AClickOnTheToolbarButtonOpensTheViewerOnThePage)
{
    ThumbnailFeedServer feed;
    HostOnX host;
    ASSERT_TRUE(host.ready()) << host.error();
    const std::string snapshot = host.home().file("viewer.png");
    ASSERT_FALSE(host.startOnPage(feed.pageUrl(), "wait-viewer\nsnapshot " + snapshot + "\nquit\n").empty())
        << "no tab window appeared: " << host.errors();

    // The button's icon is drawn in the strip: colours that are not the
    // strip's grey.
    const shim::RECT square = host::TabToolbar::buttonRect(0);
    const boost::shared_ptr<shim::FrameBuffer> strip = settledCapture(
        host.desktop(), 0, 0, kScreenWidth, host::TabToolbar::kHeight, [&](const shim::FrameBuffer& frame) {
            return (frame.row((square.top + square.bottom) / 2)[(square.left + square.right) / 2] & 0xFFFFFFu)
                != 0xE8E8E8u;
        });
    ASSERT_TRUE(strip) << "no toolbar button is drawn";

    const std::string viewer = openTheViewerWithTheToolbarButton(host);
    ASSERT_FALSE(viewer.empty()) << "the toolbar button opened no viewer: " << host.errors();
    ASSERT_EQ(host.status(), 0) << host.errors();
    EXPECT_TRUE(showsTheFeed(snapshot));
}

TEST(BrowserRoadOnX, MinimisedTheViewerLeavesTheReturnButtonWhichBringsItBackAndTheHostStays)
{
    ThumbnailFeedServer feed;
    HostOnX host;
    ASSERT_TRUE(host.ready()) << host.error();
    // Nothing after the page: the user opens the viewer with the toolbar
    // button and minimises it at once, while it may still be loading. The
    // host stays while something of it is on the screen.
    const std::string tab = host.startOnPage(feed.pageUrl(), "");
    ASSERT_FALSE(tab.empty()) << host.errors();
    std::string viewer = openTheViewerWithTheToolbarButton(host);
    ASSERT_FALSE(viewer.empty()) << "no viewer: " << host.errors();

    ASSERT_TRUE(host.desktop().click(kMinimiseX, kMinimiseY));
    EXPECT_TRUE(host.waitForWindow(kViewerClass, false).empty()) << "the viewer stayed";
    const std::string returnButton = host.waitForWindow(kReturnButtonClass);
    ASSERT_FALSE(returnButton.empty()) << "no return button: " << host.errors();
    EXPECT_FALSE(host.ended()) << host.errors();
    // The tab shows its own page again: its toolbar where the viewer's top
    // bar was.
    EXPECT_TRUE(settledCapture(host.desktop(), 0, 0, kScreenWidth, host::TabToolbar::kHeight,
                               [](const shim::FrameBuffer& frame) {
                                   return (frame.row(host::TabToolbar::kHeight / 2)[kScreenWidth / 2] & 0xFFFFFFu)
                                       == 0xE8E8E8u;
                               }))
        << "the tab did not paint its page again";

    // The button in the bottom-right corner of the screen; a click on it
    // brings the viewer back.
    XDesktop::Geometry geometry;
    ASSERT_TRUE(host.desktop().geometryOf(returnButton, geometry));
    EXPECT_EQ(geometry.x + geometry.width, kScreenWidth);
    EXPECT_EQ(geometry.y + geometry.height, kScreenHeight);
    ASSERT_TRUE(host.desktop().click(geometry.x + 90, geometry.y + 36));
    viewer = host.waitForWindow(kViewerClass);
    ASSERT_FALSE(viewer.empty()) << "the return button did not bring the viewer back: " << host.errors();
    EXPECT_TRUE(host.waitForWindow(kReturnButtonClass, false).empty()) << "the return button stayed";

    // The host ends once the user has closed the viewer and the tab.
    ASSERT_TRUE(host.desktop().requestClose(viewer));
    EXPECT_TRUE(host.waitForWindow(kViewerClass, false).empty()) << "the viewer did not close";
    EXPECT_FALSE(host.ended()) << "the host ended while its tab was shown: " << host.errors();
    ASSERT_TRUE(host.desktop().requestClose(tab));
    EXPECT_EQ(host.status(), 0) << host.errors();
}

TEST(BrowserRoadOnX, ALinkOutOpensATabAndTheDesktopsBrowserAndTheReturnButtonBringsTheViewerBack)
{
    ThumbnailFeedServer feed(true);
    HostOnX host;
    ASSERT_TRUE(host.ready()) << host.error();
    const std::string firstTab = host.startOnPage(feed.pageUrl(), "button\n");
    ASSERT_FALSE(firstTab.empty()) << host.errors();
    ASSERT_FALSE(host.waitForWindow(kViewerClass).empty()) << "no viewer: " << host.errors();

    // The wall shows the first item's picture; a click on it shows its
    // caption strip, whose open-link button follows the item's link.
    const Rgba first = ThumbnailFeedServer::colour(0);
    // Near the colour: the picture is a JPEG.
    const auto isFirst = [&](uint32_t pixel) {
        return std::abs(static_cast<int>((pixel >> 16) & 0xFF) - first.r) <= 12
            && std::abs(static_cast<int>((pixel >> 8) & 0xFF) - first.g) <= 12
            && std::abs(static_cast<int>(pixel & 0xFF) - first.b) <= 12;
    };
    ASSERT_TRUE(settledCapture(host.desktop(), 0, 0, kScreenWidth, kScreenHeight, [&](const shim::FrameBuffer& f) {
        return isFirst(f.row(kFirstItemY)[kFirstItemX]);
    })) << "the wall did not show the first item: " << [&] {
        const auto seen = host.desktop().capture(0, 0, kScreenWidth, kScreenHeight);
        if (seen)
            shim::FramePng::write("browser-road-wall.actual.png", *seen);
        return "see browser-road-wall.actual.png";
    }();
    ASSERT_TRUE(host.desktop().click(kFirstItemX, kFirstItemY));
    // The item then fills the middle of the screen, where the wall has none,
    // and its caption strip has faded in: the open-link icon is drawn near
    // white. A machine too busy to draw a while looks settled before then.
    ASSERT_TRUE(settledCapture(host.desktop(), 0, 0, kScreenWidth, kScreenHeight, [&](const shim::FrameBuffer& f) {
        const uint32_t icon = f.row(kOpenLinkY)[kOpenLinkX];
        return isFirst(f.row(kItemShownY)[kItemShownX]) && ((icon >> 16) & 0xFF) > 0xD0 && ((icon >> 8) & 0xFF) > 0xD0
            && (icon & 0xFF) > 0xD0;
    })) << "the viewer did not settle on the item with its caption strip";
    ASSERT_TRUE(host.desktop().click(kOpenLinkX, kOpenLinkY));

    // The viewer hides and leaves the return button; the link opens in a new
    // tab, which fetches it, and in the desktop's browser.
    EXPECT_TRUE(host.waitForWindow(kViewerClass, false).empty()) << "the viewer stayed";
    const std::string returnButton = host.waitForWindow(kReturnButtonClass);
    ASSERT_FALSE(returnButton.empty()) << "no return button: " << host.errors();
    // The item's link: the first item's, unless the wall moved under the
    // click and another item took it.
    for (int i = 0; i < kStepSeconds * 10 && host.desktopOpened().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int linked = -1;
    for (int item = 0; item < ThumbnailFeedServer::kItems; ++item) {
        if (host.desktopOpened() == feed.itemUrl(item) + "\n")
            linked = item;
    }
    ASSERT_GE(linked, 0) << "the desktop's browser got: " << host.desktopOpened();
    for (int i = 0; i < kStepSeconds * 10 && !feed.wasAskedFor(ThumbnailFeedServer::itemPath(linked)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(feed.wasAskedFor(ThumbnailFeedServer::itemPath(linked))) << "no tab fetched the link";
    EXPECT_FALSE(host.ended()) << host.errors();

    // The return button brings the viewer back, and goes.
    XDesktop::Geometry geometry;
    ASSERT_TRUE(host.desktop().geometryOf(returnButton, geometry));
    host.desktop().movePointer(geometry.x + 80, geometry.y + 36);
    ASSERT_TRUE(host.desktop().click(geometry.x + 90, geometry.y + 36));
    const std::string viewer = host.waitForWindow(kViewerClass);
    ASSERT_FALSE(viewer.empty()) << "the return button did not bring the viewer back: " << host.errors();
    EXPECT_TRUE(host.waitForWindow(kReturnButtonClass, false).empty()) << "the return button stayed";

    // The host runs until the user has closed the viewer and both tabs: the
    // link's tab in front, then the page's.
    ASSERT_TRUE(host.desktop().requestClose(viewer));
    EXPECT_TRUE(host.waitForWindow(kViewerClass, false).empty()) << "the viewer did not close";
    // The tab in front shows again once the viewer has gone.
    const std::string linkTab = host.waitForWindow(kTabClass);
    ASSERT_FALSE(linkTab.empty());
    EXPECT_NE(linkTab, firstTab);
    EXPECT_FALSE(host.ended()) << host.errors();
    ASSERT_TRUE(host.desktop().requestClose(linkTab));
    std::string shownTab = linkTab;
    for (int i = 0; i < kStepSeconds * 10 && shownTab != firstTab && !host.ended(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shownTab = host.desktop().visibleWindow(kTabClass);
    }
    ASSERT_EQ(shownTab, firstTab) << "the page's tab was not shown again";
    EXPECT_FALSE(host.ended()) << host.errors();
    ASSERT_TRUE(host.desktop().requestClose(firstTab));
    EXPECT_EQ(host.status(), 0) << host.errors();
    EXPECT_NE(host.output().find("opened " + feed.itemUrl(linked) + "\n"), std::string::npos) << host.output();
}
