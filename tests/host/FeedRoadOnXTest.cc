// test-labels: first-start failures-shown
// A new user's feed that fails, on a display: `--launch-feed` on a port that
// refuses and on one that never answers shows the viewer at once (before
// the server could have answered, or any try failed), with no notification
// strip about a browser page, and once the tries end the cause in the status
// panel and on standard error. On the page road, a page whose feed is
// refused names the feed and the cause on standard error, and one whose feed
// never answers shows the viewer while the feed still loads; neither shows a
// strip saying the page is not enabled. The way back to
// a folder deleted while the viewer was minimised keeps its words on the
// screen. What the screen shows is judged. Real clock, as a user's; a
// transfer that stalls gives up after six seconds.
#include "support/ColourCount.h"
#include "support/Fixtures.h"
#include "support/HoldingPort.h"
#include "support/HostRun.h"
#include "support/LoopbackServer.h"
#include "support/SolidPictures.h"
#include "support/ViewerWords.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
const char kViewerClass[] = "^TesvaraPixoWindowClass$";
const char kReturnButtonClass[] = "^ReturnToTesvaraWindowClass$";
constexpr double kWindowSeconds = 60;
// The notification strip stands near the top of the screen, below the top
// bar (whose own few words there come to some 120 pixels; the strip's line
// to well over a thousand).
int stripWords(const shim::FrameBuffer& screen) { return viewerWordsIn(screen, 40, 110); }
constexpr int kNoStrip = 500;

// One run of the host on the display, watched: the screen is looked at every
// tenth of a second from the start until `done` says the run has shown what
// it should (or a minute and a half has passed), and the run then ends.
struct Watched {
    bool viewerShown = false;
    // At the first look that found the viewer: connections given up.
    int givenUpWhenShown = -1;
    // The most words ever seen in the strip's place.
    int mostStripWords = 0;
    // Words in the status panel at the last look.
    int lastStatusWords = 0;
    bool done = false;
    int status = -1;
    std::string errors;
};

Watched watchRun(const XvfbServer& display, const std::vector<std::string>& arguments,
                 const std::function<bool(const std::string& errors, const shim::FrameBuffer& screen)>& done,
                 const HoldingPort* port = nullptr)
{
    ScratchHome home;
    std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
    environment.erase("TESVARA_TEST_CLOCK");
    environment["TESVARA_LOW_SPEED_SECONDS"] = "6";
    std::vector<std::string> command = {kHost};
    command.insert(command.end(), arguments.begin(), arguments.end());
    RunningProgram host(home.withErrorsToFile(command), environment);
    const XDesktop desktop(display.display());
    Watched watched;
    for (int look = 0; look < 900 && !watched.done; ++look) {
        const bool shown = !desktop.visibleWindow(kViewerClass).empty();
        if (!watched.viewerShown && shown) {
            watched.viewerShown = true;
            watched.givenUpWhenShown = port ? port->givenUp() : 0;
        }
        const boost::shared_ptr<shim::FrameBuffer> screen = desktop.capture(0, 0, kScreenWidth, kScreenHeight);
        // While the viewer is on the screen: the page road closes it once it
        // has failed, and the tab behind shows.
        if (screen && shown && !desktop.visibleWindow(kViewerClass).empty()) {
            watched.mostStripWords = std::max(watched.mostStripWords, stripWords(*screen));
            watched.lastStatusWords = statusWords(*screen);
            watched.done = done(fileText(home.file("errors")), *screen);
        }
        if (host.waitAtMost(0.1, &watched.status))
            break;
    }
    // The user closes what is left.
    for (int tries = 0; tries < 100 && host.started(); ++tries) {
        const std::string viewer = desktop.visibleWindow(kViewerClass);
        if (!viewer.empty())
            desktop.requestClose(viewer);
        const std::string tab = desktop.visibleWindow("^Stand-in Browser Tab$");
        if (!tab.empty())
            desktop.requestClose(tab);
        if (host.waitAtMost(0.5, &watched.status))
            break;
    }
    watched.errors = fileText(home.file("errors"));
    return watched;
}

// Done once standard error names the cause and the status panel has words.
std::function<bool(const std::string&, const shim::FrameBuffer&)> causeShown(const std::string& cause)
{
    return [cause](const std::string& errors, const shim::FrameBuffer& screen) {
        return errors.find(cause) != std::string::npos && statusWords(screen) > 100;
    };
}

} // namespace

TEST(FeedRoadOnX, AFeedThatFailsShowsTheViewerAtOnceWithOnlyItsCause)
{
    XvfbServer display(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(display.running()) << display.error();
    const std::string refused = refusingUrl("/feed.xml");
    const Watched onRefused =
        watchRun(display, {"--launch-feed", refused}, causeShown("could not be loaded: no answer from the server (refused)"));
    EXPECT_TRUE(onRefused.viewerShown);
    EXPECT_TRUE(onRefused.done) << onRefused.errors;
    EXPECT_LT(onRefused.mostStripWords, kNoStrip) << "a notification strip showed";
    EXPECT_GT(onRefused.lastStatusWords, 100);

    HoldingPort silent;
    const Watched onSilence = watchRun(display, {"--launch-feed", silent.url("/feed.xml")},
                                       causeShown("could not be loaded: no answer from the server (timed out)"),
                                       &silent);
    EXPECT_TRUE(onSilence.viewerShown);
    EXPECT_EQ(onSilence.givenUpWhenShown, 0) << "the viewer waited for a try to fail";
    EXPECT_TRUE(onSilence.done) << onSilence.errors;
    EXPECT_LT(onSilence.mostStripWords, kNoStrip) << "a notification strip showed";
    EXPECT_GT(onSilence.lastStatusWords, 100);
    // The first try and its three retries; the host makes none of its own.
    EXPECT_EQ(silent.connections(), 4);
}

TEST(FeedRoadOnX, APageWhoseFeedFailsNamesTheFeedAndItsCause)
{
    XvfbServer display(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(display.running()) << display.error();
    const std::string refused = refusingUrl("/feed.xml");
    HoldingPort silent;
    auto pageOf = [](const std::string& feed) {
        return "<!DOCTYPE html><html><head><title>Pictures</title><link rel=\"alternate\" "
               "type=\"application/rss+xml\" title=\"Pictures\" href=\"" + feed + "\"></head>"
               "<body><h1>Pictures</h1></body></html>";
    };
    LoopbackServer server;
    server.server().Get("/refused.html", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(pageOf(refused), "text/html");
    });
    server.server().Get("/stalled.html", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(pageOf(silent.url("/feed.xml")), "text/html");
    });
    server.start();

    const std::string says = "the page's feed " + refused + " could not be loaded: no answer from the server (refused)";
    const Watched onRefused = watchRun(display, {"--open", server.url("/refused.html")}, causeShown(says));
    EXPECT_TRUE(onRefused.viewerShown);
    EXPECT_NE(onRefused.errors.find(says), std::string::npos) << onRefused.errors;
    EXPECT_EQ(onRefused.errors.find("holds no media"), std::string::npos) << onRefused.errors;
    EXPECT_TRUE(WIFEXITED(onRefused.status) && WEXITSTATUS(onRefused.status) == 1) << onRefused.errors;
    // The page announced a feed: no strip says it is not enabled.
    EXPECT_LT(onRefused.mostStripWords, kNoStrip) << "a notification strip showed";

    // The page road closes its windows once it has said why.
    const std::string timedOut =
        "the page's feed " + silent.url("/feed.xml") + " could not be loaded: no answer from the server (timed out)";
    const Watched onSilence = watchRun(display, {"--open", server.url("/stalled.html")}, causeShown(timedOut), &silent);
    EXPECT_TRUE(onSilence.viewerShown);
    EXPECT_EQ(onSilence.givenUpWhenShown, 0) << "the viewer waited for the page's feed to fail";
    EXPECT_NE(onSilence.errors.find(timedOut), std::string::npos) << onSilence.errors;
    EXPECT_LT(onSilence.mostStripWords, kNoStrip) << "a notification strip showed";
}

// Ten times: `--open FOLDER`, the viewer minimised, the folder deleted, the
// return button clicked. The viewer comes back saying the folder is gone,
// and keeps saying it past the time a notification stays.
TEST(FeedRoadOnX, TheWayBackToADeletedFolderKeepsItsWords)
{
    XvfbServer display(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(display.running()) << display.error();
    const XDesktop desktop(display.display());
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TempDir parent;
        const std::string folder = parent.file("pictures");
        std::filesystem::create_directory(folder);
        for (int i = 0; i < 3; ++i) {
            const std::vector<uint8_t> jpeg = encodeSolidJpeg(200, 150, kSolidColours[i]);
            std::ofstream(folder + "/picture " + std::to_string(i) + ".jpg", std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        }
        ScratchHome home;
        std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
        environment.erase("TESVARA_TEST_CLOCK");
        RunningProgram host(home.withErrorsToFile({kHost, "--open", folder}), environment);
        ASSERT_FALSE(desktop.waitForWindow(kViewerClass, true, kWindowSeconds).empty());
        bool pictures = false;
        for (int look = 0; look < 600 && !pictures; ++look) {
            const auto screen = desktop.capture(0, 0, kScreenWidth, kScreenHeight);
            pictures = screen && showsSolidPictures(*screen);
            if (!pictures)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(pictures);
        ASSERT_TRUE(desktop.click(kScreenWidth - 59 + 17, 17));
        const std::string button = desktop.waitForWindow(kReturnButtonClass, true, kWindowSeconds);
        ASSERT_FALSE(button.empty());
        ASSERT_TRUE(desktop.waitForWindow(kViewerClass, false, kWindowSeconds).empty());
        std::filesystem::remove_all(folder);
        XDesktop::Geometry at;
        ASSERT_TRUE(desktop.geometryOf(button, at));
        ASSERT_TRUE(desktop.click(at.x + at.width / 2, at.y + at.height / 2));
        ASSERT_FALSE(desktop.waitForWindow(kViewerClass, true, kWindowSeconds).empty());
        // The words come, and stay longer than a notification would (five
        // seconds and its fade): every look for eight seconds finds them.
        bool said = false;
        for (int look = 0; look < 600 && !said; ++look) {
            const auto screen = desktop.capture(0, 0, kScreenWidth, kScreenHeight);
            said = screen && statusWords(*screen) > 100;
            if (!said)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(said) << "no words on the screen";
        // A look may catch the window half drawn: words gone are words
        // missed by two looks in a row.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        int missed = 0, lost = 0;
        while (said && std::chrono::steady_clock::now() < until) {
            const auto screen = desktop.capture(0, 0, kScreenWidth, kScreenHeight);
            missed = !screen || statusWords(*screen) <= 100 ? missed + 1 : 0;
            lost += missed >= 2;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_EQ(lost, 0) << "the words went while the wall was empty";
        // The user closes the viewer and the tab.
        int status = -1;
        for (int tries = 0; tries < 100; ++tries) {
            for (const char* windowClass : {kViewerClass, "^Stand-in Browser Tab$"}) {
                const std::string window = desktop.visibleWindow(windowClass);
                if (!window.empty())
                    desktop.requestClose(window);
            }
            if (host.waitAtMost(0.5, &status))
                break;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << fileText(home.file("errors"));
    }
}
