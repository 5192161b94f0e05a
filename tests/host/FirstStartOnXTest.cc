// test-labels: first-start browser-road platform-popups
// A new user's first start on a display, every time: on a home that never
// started, in an installation whose configuration names a product site (its
// welcome page opens in a front tab of its own while the user's folder
// loads), `--open` on a folder and on one picture and `--launch-feed` on a
// feed file show the viewer on the user's pictures, ten runs each; each run
// ends well once the user has closed what it shows. Real clock, as a user's.
#include "support/FirstStartRuns.h"
#include "support/HostRun.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

using namespace tesvara::test;

namespace {

constexpr int kRuns = 10;
// What the host shows on the display, front first.
const char* const kWindowClasses[] = {"^TesvaraPixoWindowClass$", "^ReturnToTesvaraWindowClass$",
                                      "^Stand-in Browser Tab$"};

// The runs of a case share a display.
struct Display {
    XvfbServer server{1024, 768};
};

// One first start of the host with the arguments on the display, in a
// fresh home. Once it has written the viewer's picture, the user closes
// the windows it shows, one after another, until it ends.
FirstStartRun firstStart(const XvfbServer& display, const ScratchInstall& installation,
                         const std::vector<std::string>& arguments)
{
    ScratchHome home;
    // The desktop's browser is a recorder here: nothing leaves the machine.
    std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
    environment.erase("TESVARA_TEST_CLOCK");
    environment["ERRORS"] = home.file("errors");
    const std::string snapshot = home.file("viewer.png");
    // Bounded, so that a run that never ends fails instead of hanging.
    std::vector<std::string> command = {"/bin/bash", "-c", "\"$0\" \"$@\" 2>\"$ERRORS\"", "/usr/bin/timeout", "150",
                                        installation.host(), "--snapshot", snapshot};
    command.insert(command.end(), arguments.begin(), arguments.end());

    FirstStartRun run;
    RunningProgram host(command, environment);
    // The host names the picture once it has written it.
    std::string line;
    while (host.readLine(line) && line != snapshot)
        run.output += line + "\n";
    const XDesktop desktop(display.display());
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

TEST(FirstStartOnX, TheUsersFolderPictureAndFeedOpenEveryTime)
{
    const FirstStartSetting setting;
    ASSERT_TRUE(setting.installation.ready()) << setting.installation.error();
    expectEveryFirstStartOpens<Display>(setting.cases(), kRuns, [&setting](Display& display, const FirstStartCase& c) {
        if (!display.server.running()) {
            FirstStartRun none;
            none.errors = display.server.error();
            return none;
        }
        return firstStart(display.server, setting.installation, c.arguments);
    });
}
