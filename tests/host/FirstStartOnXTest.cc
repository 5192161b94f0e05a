// test-labels: first-start browser-road platform-popups
// A new user's first start on a display, every time: on a home that never
// started, in an installation whose configuration names a product site (its
// welcome page opens in a front tab of its own while the user's folder
// loads), `--open` on a folder and on one picture and `--launch-feed` on a
// feed file show the viewer on the user's pictures, ten runs each. What the
// screen shows is judged, not only the viewer's own frame: the viewer stays
// over the welcome tab that opens after it, the top bar's minimise button
// hides it and the "Return To Tesvara" button brings it back on the same
// pictures, and it stays over the tabs left when the user closes one. Each
// run ends well once the user has closed what it shows. Real clock, as a
// user's.
#include "support/FirstStartRuns.h"
#include "support/HostRun.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara::test;

namespace {

constexpr int kRuns = 10;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
const char kTabClass[] = "^Stand-in Browser Tab$";
const char kViewerClass[] = "^TesvaraPixoWindowClass$";
const char kReturnButtonClass[] = "^ReturnToTesvaraWindowClass$";
// What the host shows on the display, front first.
const char* const kWindowClasses[] = {kViewerClass, kReturnButtonClass, kTabClass};

// The runs of a case share a display.
struct Display {
    XvfbServer server{kScreenWidth, kScreenHeight};
};

// The value of a query parameter of the URL, decoded.
std::string queryValue(const std::string& url, const std::string& name)
{
    const size_t at = url.find("?" + name + "=") != std::string::npos ? url.find("?" + name + "=")
                                                                       : url.find("&" + name + "=");
    if (at == std::string::npos)
        return std::string();
    const size_t begin = at + name.size() + 2;
    const std::string raw = url.substr(begin, url.find('&', begin) - begin);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
            value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            value += raw[i];
        }
    }
    return value;
}

// Whether the screen (the root window) shows the user's pictures, looked at
// until it does: a screen that shows them a moment later passes, one where
// a tab stays over the viewer does not.
::testing::AssertionResult screenShowsPictures(const XDesktop& desktop)
{
    ::testing::AssertionResult shown = ::testing::AssertionFailure() << "the screen cannot be read";
    for (int look = 0; look < 100; ++look) {
        if (const boost::shared_ptr<tesvara::shim::FrameBuffer> screen =
                desktop.capture(0, 0, kScreenWidth, kScreenHeight)) {
            shown = showsSolidPictures(*screen);
            if (shown)
                return shown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return shown << " on the screen";
}

// The user minimises the viewer with the top bar's button, sees it go, and
// brings it back with the return button: the same pictures are on the
// screen again.
::testing::AssertionResult comesBackFromTheReturnButton(const XDesktop& desktop)
{
    // The minimise button: 34 pixels square, 59 from the viewer's right edge,
    // on the top bar of a viewer that fills the screen.
    if (!desktop.click(kScreenWidth - 59 + 17, 17))
        return ::testing::AssertionFailure() << "the pointer cannot click";
    const std::string button = desktop.waitForWindow(kReturnButtonClass, true, 30);
    if (button.empty())
        return ::testing::AssertionFailure() << "no return button after a click on the minimise button";
    if (!desktop.waitForWindow(kViewerClass, false, 30).empty())
        return ::testing::AssertionFailure() << "the viewer stays after a click on the minimise button";
    XDesktop::Geometry at;
    if (!desktop.geometryOf(button, at) || !desktop.click(at.x + at.width / 2, at.y + at.height / 2))
        return ::testing::AssertionFailure() << "the return button cannot be clicked";
    if (desktop.waitForWindow(kViewerClass, true, 30).empty())
        return ::testing::AssertionFailure() << "no viewer after a click on the return button";
    ::testing::AssertionResult shown = screenShowsPictures(desktop);
    if (!shown)
        return shown << ", after the return button was clicked";
    return ::testing::AssertionSuccess();
}

// Once the welcome page has opened in its tab, the user looks at the screen,
// minimises the viewer and brings it back, then closes the browser's tabs one
// after another, the newest first, and looks again after each. The viewer
// stays in front throughout.
::testing::AssertionResult viewerStaysInFront(RunningProgram& host, FirstStartRun& run, StatsServer& site,
                                              const XDesktop& desktop)
{
    std::string line;
    while (run.output.find("/welcome/?") == std::string::npos && host.readLine(line))
        run.output += line + "\n";
    const size_t opened = run.output.find("opened http");
    if (opened == std::string::npos)
        return ::testing::AssertionFailure() << "the welcome page did not open";
    const std::string page = run.output.substr(opened + 7, run.output.find('\n', opened) - opened - 7);
    // The tab was shown before it asked the site for its page.
    const std::string installation = queryValue(page, "g");
    bool asked = false;
    for (int wait = 0; wait < 600 && !asked; ++wait) {
        for (const StatsServer::Request& request : site.requestsTo(StatsServer::welcomePagePath))
            asked = asked || (request.query.count("g") && request.query.at("g") == installation);
        if (!asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!asked)
        return ::testing::AssertionFailure() << "the welcome tab never asked for " << page;
    ::testing::AssertionResult shown = screenShowsPictures(desktop);
    if (!shown)
        return shown << ", after the welcome tab opened";
    shown = comesBackFromTheReturnButton(desktop);
    if (!shown)
        return shown;
    for (std::vector<std::string> tabs = desktop.visibleWindows(kTabClass); !tabs.empty();
         tabs = desktop.visibleWindows(kTabClass)) {
        const std::string newest = *std::max_element(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) {
            return std::stoul(a) < std::stoul(b);
        });
        desktop.requestClose(newest);
        for (int wait = 0; wait < 100 && desktop.visibleWindows(kTabClass) == tabs; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shown = screenShowsPictures(desktop);
        if (!shown)
            return shown << ", after a tab was closed";
    }
    return ::testing::AssertionSuccess();
}

// One first start of the host with the arguments on the display, in a
// fresh home. Once it has written the viewer's picture, the user looks at
// the screen (beside a tab, as above) and closes the windows it shows, one
// after another, until it ends.
FirstStartRun firstStart(const XvfbServer& display, FirstStartSetting& setting, const FirstStartCase& c)
{
    ScratchHome home;
    // The desktop's browser is a recorder here: nothing leaves the machine.
    std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
    environment.erase("TESVARA_TEST_CLOCK");
    const std::string snapshot = home.file("viewer.png");
    // Bounded, so that a run that never ends fails instead of hanging.
    std::vector<std::string> command = {"/usr/bin/timeout", "150", setting.installation.host(), "--snapshot", snapshot};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());

    FirstStartRun run;
    RunningProgram host(home.withErrorsToFile(command), environment);
    // The host names the picture once it has written it.
    std::string line;
    while (host.readLine(line) && line != snapshot)
        run.output += line + "\n";
    const XDesktop desktop(display.display());
    if (c.inATab)
        run.onScreen = viewerStaysInFront(host, run, setting.site, desktop);
    else if ((run.onScreen = screenShowsPictures(desktop)))
        run.onScreen = comesBackFromTheReturnButton(desktop);
    int status = -1;
    bool ended = false;
    for (int look = 0; look < 300 && !ended; ++look) {
        if ((ended = host.waitAtMost(0.1, &status)))
            break;
        for (const char* windowClass : kWindowClasses) {
            const std::string window = desktop.visibleWindow(windowClass);
            if (window.empty())
                continue;
            desktop.requestClose(window);
            // One window at a time, as a user closes them.
            for (int wait = 0; wait < 50 && desktop.visibleWindow(windowClass) == window; ++wait)
                if ((ended = host.waitAtMost(0.1, &status)))
                    break;
            break;
        }
    }
    run.output += host.readRest();
    if (!ended)
        status = host.wait();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finishFirstStartRun(run, home.file("errors"), snapshot);
    run.desktopOpened = home.desktopOpened();
    return run;
}

} // namespace

TEST(FirstStartOnX, TheUsersFolderPictureAndFeedOpenEveryTimeInFrontOfEveryTabAndComeBack)
{
    FirstStartSetting setting;
    ASSERT_TRUE(setting.installation.ready()) << setting.installation.error();
    expectEveryFirstStartOpens<Display>(setting, kRuns, [&setting](Display& display, const FirstStartCase& c) {
        if (!display.server.running()) {
            FirstStartRun none;
            none.errors = display.server.error();
            return none;
        }
        return firstStart(display.server, setting, c);
    });
}
