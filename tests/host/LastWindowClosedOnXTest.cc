// test-labels: first-start browser-road
// The host ends within a few seconds once its user has closed the last of
// its windows, every time, whatever the viewer did before: `--open FOLDER`,
// a picture selected with the arrow keys and opened in the detail view with
// Enter, the viewer minimised and brought back with the return button,
// closed with Escape, and half a second later the only tab closed as a
// window manager closes it. The run is played as a user's hands and eyes
// play it: another program watches the host's windows all along (a look
// every tenth of a second, each from a connection of its own), the return
// button is clicked once, as soon as it shows, and the close comes from a
// connection closed at once (once the server has the request: a program
// that hangs up first may have its last requests dropped by the server,
// which no program it asks can take). On displays with a window manager
// (openbox) and without, three of each side by side, ten runs a display: a
// close lost one time in ten in either kind would pass thirty runs unseen
// less than once in twenty (0.9^30). A run whose host does not end names
// what its threads were doing. Real clock, as a user's.
#include "support/ColourCount.h"
#include "support/DisplayLanes.h"
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/SolidPictures.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");
// Displays of each kind, with and without a window manager.
constexpr int kDisplaysOfAKind = 3;
constexpr int kRunsPerDisplay = 10;
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
const char kTabClass[] = "^Stand-in Browser Tab$";
const char kViewerClass[] = "^TesvaraPixoWindowClass$";
const char kReturnButtonClass[] = "^ReturnToTesvaraWindowClass$";
// Generous: each is a condition, and a run that needs longer is broken.
constexpr double kWindowSeconds = 60;
// From the close of the last window to the host's end: a few seconds, as a
// user counts them; then a minute more before its threads are looked at.
constexpr double kEndSeconds = 5;
constexpr double kStuckSeconds = 60;

// Looks at the screen until it shows what `shows` wants, for up to a minute.
bool screenShows(const XDesktop& desktop, const std::function<bool(const shim::FrameBuffer&)>& shows)
{
    return desktop.waitUntilScreenShows(kScreenWidth, kScreenHeight, shows);
}

// The detail view of one picture: it fills far more of the screen than the
// others, which the wall shows alike.
bool showsOnePictureAlone(const shim::FrameBuffer& screen)
{
    int most = 0, next = 0;
    for (const Rgba& colour : kSolidColours) {
        const int shown = pixelsNear(screen, colour);
        next = std::max(next, std::min(most, shown));
        most = std::max(most, shown);
    }
    return most > 5000 && most > 4 * next;
}

// What the host's threads are doing, as a debugger sees them.
std::string threadsOf(int pid)
{
    std::string stacks;
    runProgram({"/usr/bin/gdb", "-p", std::to_string(pid), "-batch", "-ex", "thread apply all bt 25"}, {}, &stacks);
    return stacks.size() > 20000 ? stacks.substr(0, 20000) + "\n..." : stacks;
}

// Another program on the display that looks at the host's windows every
// tenth of a second while it lives.
class WindowWatcher {
public:
    explicit WindowWatcher(const XDesktop& desktop)
        : thread_([this, &desktop] {
              while (!stop_) {
                  desktop.visibleWindows("^(Stand-in Browser Tab|TesvaraPixoWindowClass|ReturnToTesvaraWindowClass)$");
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    ~WindowWatcher()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One run of the sequence; empty when the host ended well, else what went
// wrong.
std::string oneRun(const XvfbServer& display, const TempDir& pictures)
{
    ScratchHome home;
    std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
    environment.erase("TESVARA_TEST_CLOCK");
    RunningProgram host(home.withErrorsToFile({kHost, "--open", pictures.path()}), environment);
    const XDesktop desktop(display.display());
    const WindowWatcher watcher(desktop);
    auto errors = [&home] { return " (standard error: " + fileText(home.file("errors")) + ")"; };

    if (desktop.waitForWindow(kViewerClass, true, kWindowSeconds).empty())
        return "the viewer did not open" + errors();
    if (!screenShows(desktop, [](const shim::FrameBuffer& screen) { return bool(showsSolidPictures(screen)); }))
        return "the screen did not show the pictures";
    // The first press selects the first picture, the second the next; Enter
    // opens it.
    if (!desktop.pressKey("Right") || !desktop.pressKey("Right") || !desktop.pressKey("Return"))
        return "the keys cannot be pressed";
    if (!screenShows(desktop, showsOnePictureAlone))
        return "the detail view did not show the picture";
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
    // One click, as soon as the button shows: it reads the screen beneath it
    // as it fades in and as the viewer's window goes, and takes the click
    // all the while.
    XDesktop::Geometry at;
    if (!desktop.geometryOf(button, at))
        return "the return button has no place";
    if (!desktop.click(at.x + 20, at.y + at.height / 2))
        return "the return button cannot be clicked";
    if (desktop.waitForWindow(kViewerClass, true, kWindowSeconds).empty())
        return "one click on the return button did not bring the viewer back";
    if (!screenShows(desktop, [](const shim::FrameBuffer& screen) {
            return pixelsNear(screen, kSolidColours[0]) >= 500;
        }))
        return "back, the viewer did not show the pictures";
    if (!desktop.pressKey("Escape"))
        return "Escape cannot be pressed";
    if (!desktop.waitForWindow(kViewerClass, false, kWindowSeconds).empty())
        return "Escape did not close the viewer";
    // A user's hand moves on to the tab.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string tab = desktop.visibleWindow(kTabClass);
    if (tab.empty() || !desktop.requestClose(tab))
        return "no tab to close";
    int status = -1;
    if (!host.waitAtMost(kEndSeconds, &status)) {
        const std::string late = "the host did not end within " + std::to_string(static_cast<int>(kEndSeconds))
                                 + " s of its last window's close";
        if (host.waitAtMost(kStuckSeconds, &status))
            return late + errors();
        return late + ", nor a minute later; the tab is " + (desktop.visibleWindow(kTabClass).empty() ? "gone" : "shown")
               + ":\n" + threadsOf(host.pid());
    }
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
    const std::vector<LaneRun> runs =
        runOnDisplays(2 * kDisplaysOfAKind, kRunsPerDisplay, kScreenWidth, kScreenHeight,
                      [&pictures](const XvfbServer& display) { return oneRun(display, pictures); });
    int ended = 0;
    for (const LaneRun& run : runs) {
        EXPECT_EQ(run.failure, "") << run.where;
        ended += run.failure.empty();
    }
    EXPECT_EQ(ended, 2 * kDisplaysOfAKind * kRunsPerDisplay);
}
