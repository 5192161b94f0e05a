// test-labels: first-start browser-road
// The host ends once its user has closed the last of its windows, every
// time, whatever the viewer did before: on a display without a window
// manager, `--open FOLDER`, the first picture selected with an arrow key and
// opened in the detail view with Enter, the viewer minimised and brought
// back with the return button, closed with Escape, and then the only tab
// closed as a window manager closes it. Fifty runs, five displays side by
// side; a run whose host does not end names what its threads were doing.
// Real clock, as a user's.
#include "support/ColourCount.h"
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/SolidPictures.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");
constexpr int kDisplays = 5;
constexpr int kRunsPerDisplay = 10;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
const char kTabClass[] = "^Stand-in Browser Tab$";
const char kViewerClass[] = "^TesvaraPixoWindowClass$";
const char kReturnButtonClass[] = "^ReturnToTesvaraWindowClass$";
// Generous: each is a condition, and a run that needs longer is broken.
constexpr double kWindowSeconds = 60;
constexpr double kEndSeconds = 60;

// Looks at the screen until it shows what `shows` wants, for up to a minute.
bool screenShows(const XDesktop& desktop, const std::function<bool(const shim::FrameBuffer&)>& shows)
{
    return desktop.waitUntilScreenShows(kScreenWidth, kScreenHeight, shows);
}

// The detail view of the first picture (red): it fills far more of the
// screen than the others, which the wall shows alike.
bool showsTheFirstPictureAlone(const shim::FrameBuffer& screen)
{
    const int first = pixelsNear(screen, kSolidColours[0]);
    return first > 5000 && first > 4 * pixelsNear(screen, kSolidColours[1]);
}

// What the host's threads are doing, as a debugger sees them.
std::string threadsOf(int pid)
{
    std::string stacks;
    runProgram({"/usr/bin/gdb", "-p", std::to_string(pid), "-batch", "-ex", "thread apply all bt 25"}, {}, &stacks);
    return stacks.size() > 20000 ? stacks.substr(0, 20000) + "\n..." : stacks;
}

// One run of the sequence; empty when the host ended well, else what went
// wrong.
std::string oneRun(const XvfbServer& display, const TempDir& pictures)
{
    ScratchHome home;
    std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
    environment.erase("TESVARA_TEST_CLOCK");
    RunningProgram host(home.withErrorsToFile({kHost, "--open", pictures.path()}), environment);
    const XDesktop desktop(display.display());
    auto errors = [&home] { return " (standard error: " + fileText(home.file("errors")) + ")"; };

    if (desktop.waitForWindow(kViewerClass, true, kWindowSeconds).empty())
        return "the viewer did not open" + errors();
    if (!screenShows(desktop, [](const shim::FrameBuffer& screen) { return bool(showsSolidPictures(screen)); }))
        return "the screen did not show the pictures";
    // The first press selects the first picture; Enter opens it.
    if (!desktop.pressKey("Right") || !desktop.pressKey("Return"))
        return "the keys cannot be pressed";
    if (!screenShows(desktop, showsTheFirstPictureAlone))
        return "the detail view did not show the first picture";
    // The top bar's minimise button: 34 pixels square, 59 from the right.
    // The detail view's bars fade while the mouse rests, and the move of a
    // click brings them back: a click that met no button is clicked again.
    std::string button;
    for (int click = 0; click < 10 && button.empty(); ++click) {
        if (!desktop.click(kScreenWidth - 59 + 17, 17))
            return "the pointer cannot click";
        button = desktop.waitForWindow(kReturnButtonClass, true, 5);
    }
    if (button.empty() || !desktop.waitForWindow(kViewerClass, false, kWindowSeconds).empty())
        return "minimised, the viewer did not leave its return button";
    XDesktop::Geometry at;
    if (!desktop.geometryOf(button, at) || !desktop.click(at.x + at.width / 2, at.y + at.height / 2))
        return "the return button cannot be clicked";
    if (desktop.waitForWindow(kViewerClass, true, kWindowSeconds).empty())
        return "the return button did not bring the viewer back";
    if (!screenShows(desktop, [](const shim::FrameBuffer& screen) {
            return pixelsNear(screen, kSolidColours[0]) >= 500;
        }))
        return "back, the viewer did not show the pictures";
    if (!desktop.pressKey("Escape"))
        return "Escape cannot be pressed";
    if (!desktop.waitForWindow(kViewerClass, false, kWindowSeconds).empty())
        return "Escape did not close the viewer";
    const std::string tab = desktop.visibleWindow(kTabClass);
    if (tab.empty() || !desktop.requestClose(tab))
        return "no tab to close";
    int status = -1;
    if (!host.waitAtMost(kEndSeconds, &status))
        return "the host kept running after its last window closed:\n" + threadsOf(host.pid());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the host ended with status " + std::to_string(status) + errors();
    // A host that ends only by giving up on work that never ended holds its
    // user for half a minute with nothing on the screen.
    if (fileText(home.file("errors")).find("still busy") != std::string::npos)
        return "the host ended only once it gave up on its work" + errors();
    return std::string();
}

} // namespace

TEST(LastWindowClosedOnX, TheHostEndsOnceTheTabIsClosedAfterTheDetailViewTheWayBackAndEscape)
{
    TempDir pictures;
    writeSolidPictures(pictures);
    std::vector<std::future<std::vector<std::string>>> lanes;
    for (int lane = 0; lane < kDisplays; ++lane) {
        lanes.push_back(std::async(std::launch::async, [&pictures] {
            XvfbServer display(kScreenWidth, kScreenHeight);
            std::vector<std::string> failures;
            for (int run = 0; run < kRunsPerDisplay; ++run)
                failures.push_back(display.running() ? oneRun(display, pictures) : display.error());
            return failures;
        }));
    }
    int ended = 0;
    for (int lane = 0; lane < kDisplays; ++lane) {
        const std::vector<std::string> failures = lanes[lane].get();
        for (size_t run = 0; run < failures.size(); ++run) {
            EXPECT_EQ(failures[run], "") << "display " << lane + 1 << ", run " << run + 1;
            ended += failures[run].empty();
        }
    }
    EXPECT_EQ(ended, kDisplays * kRunsPerDisplay);
}
