#include "host/ScreenPresence.h"

#include "host/Browser.h"
#include "host/ViewerWatch.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/MainWindow.h"
#include "platform/shim/time/SystemClock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace tesvara::host {

const wchar_t ScreenPresence::kReturnButtonClass[] = L"ReturnToTesvaraWindowClass";

namespace {

// How long the program may take to show what follows a window that went.
constexpr shim::DWORD kIdleWaitMilliseconds = 2000;

// What busyLimitEnds answers, since the clock's epoch; zero until a wait
// has returned.
std::atomic<std::chrono::steady_clock::rep> lastBusyLimitEnds{0};

} // namespace

bool ScreenPresence::classShown(const wchar_t* windowClass)
{
    const shim::HWND found = shim::FindWindowW(windowClass, nullptr);
    return found && shim::IsWindowVisible(found);
}

bool ScreenPresence::viewerOrReturnShown()
{
    // The module names the viewer's window, whatever back end draws it.
    const shim::HWND viewer = shim::mainWindow();
    if (viewer && shim::IsWindowVisible(viewer))
        return true;
    return classShown(kReturnButtonClass);
}

bool ScreenPresence::waitForViewer(double realSeconds, Browser* browser, unsigned showingsBefore)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!viewerOrReturnShown() && shim::mainWindowShowings() == showingsBefore) {
        if (browser)
            closeRequestedTabs(*browser);
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The launch may wait for a timer of its own: time moves once the
        // program has done what it can.
        if (shim::waitForProcessIdle(50))
            letTimePass();
    }
    return true;
}

void ScreenPresence::letTimePass()
{
    if (shim::isTestClockActive())
        shim::stepTestClock(ViewerWatch::kClockStepSeconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool ScreenPresence::anyShown(Browser* browser)
{
    if (viewerOrReturnShown())
        return true;
    if (browser) {
        for (const boost::shared_ptr<BrowserTab>& tab : browser->tabs()) {
            if (tab->window() && shim::IsWindowVisible(tab->window()))
                return true;
        }
    }
    return false;
}

bool ScreenPresence::closeRequestedTabs(Browser& browser)
{
    bool closed = false;
    for (const boost::shared_ptr<BrowserTab>& tab : browser.tabs()) {
        if (tab->closeRequested()) {
            browser.closeTab(tab);
            closed = true;
        }
    }
    const std::vector<boost::shared_ptr<BrowserTab>> left = browser.tabs();
    if (closed && !browser.shownTab() && !left.empty()) {
        browser.showTab(left.back());
        // Its window is on the screen before anyone looks.
        browser.settle();
    }
    return closed;
}

std::chrono::steady_clock::time_point ScreenPresence::busyLimitEnds()
{
    const std::chrono::steady_clock::rep ends = lastBusyLimitEnds;
    if (ends == 0) {
        return std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(kBusyWithNothingShownSeconds));
    }
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ends));
}

bool ScreenPresence::waitWhileShown(Browser* browser, double busyLimitSeconds)
{
    const auto busyLimit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(busyLimitSeconds));
    bool nothingShown = false;
    std::chrono::steady_clock::time_point nothingShownSince;
    // The host's last stretch counts from the moment nothing was shown.
    const auto ending = [&] { lastBusyLimitEnds = (nothingShownSince + busyLimit).time_since_epoch().count(); };
    for (;;) {
        if (browser)
            closeRequestedTabs(*browser);
        if (anyShown(browser)) {
            nothingShown = false;
        } else {
            if (!nothingShown) {
                nothingShown = true;
                nothingShownSince = std::chrono::steady_clock::now();
            }
            // Between one window and the next (the viewer going as the return
            // button comes) the program is busy: only an idle program that
            // shows nothing ends the wait. A tab hides itself as its user
            // closes it, before it is closed here: one closed since the last
            // look brings the tab left back to the front first.
            if (shim::waitForProcessIdle(kIdleWaitMilliseconds) && !anyShown(browser)
                && !(browser && closeRequestedTabs(*browser))) {
                ending();
                return true;
            }
            // Work that never ends, with no window left to close, would keep
            // the host for ever.
            if (std::chrono::steady_clock::now() - nothingShownSince >= busyLimit && !anyShown(browser)) {
                const std::string busy = shim::whatKeepsBusy();
                std::fprintf(stderr,
                             "tesvara-host: no window is shown, yet the program is still busy after %.0f s (%s); "
                             "the host ends all the same\n",
                             busyLimitSeconds, busy.empty() ? "nothing named" : busy.c_str());
                std::fflush(stderr);
                ending();
                return false;
            }
        }
        letTimePass();
    }
}

} // namespace tesvara::host
