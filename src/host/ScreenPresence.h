#pragma once

// What keeps the stand-in browser running on a display: a tab's window, the
// viewer's window, or the button that returns to the viewer (left on the
// desktop when the user follows a link out of the viewer or minimises it)
// on the screen. The user ends the run by closing the last of them.

#include "platform/shim/msg/Messages.h"

#include <chrono>

namespace tesvara::host {

class Browser;

class ScreenPresence {
public:
    // The window class of the button that returns to the viewer.
    static const wchar_t kReturnButtonClass[];

    // Whether a shown tab of the browser (null: none), the viewer or the
    // return button is on the screen now.
    static bool anyShown(Browser* browser);

    // Waits, in real time, until the viewer or the return button (the viewer
    // opened and left already) is on the screen, or the program has shown
    // its window since it had shown `showingsBefore` (shim::mainWindowShowings:
    // a viewer its user closed at once); false when none of these is in
    // time. Meanwhile the tabs of the browser (null: none) whose window the
    // user closed are closed, as waitWhileShown closes them.
    static bool waitForViewer(double realSeconds, Browser* browser, unsigned showingsBefore);

    // Real seconds the program may stay busy while nothing is shown before
    // waitWhileShown ends all the same.
    static constexpr double kBusyWithNothingShownSeconds = 30;

    // Returns once nothing of anyShown is on the screen, and the program,
    // idle, shows nothing new: true then. Meanwhile time passes (the test
    // clock steps when one is set), and tabs whose window the user closed
    // are closed, the last tab left being shown when the shown one goes.
    // Once nothing has been shown for busyLimitSeconds of real time on end
    // and the program is still not idle, it names on standard error what
    // keeps the program busy and returns false: with no window left, the
    // user has no way to end the host.
    static bool waitWhileShown(Browser* browser, double busyLimitSeconds = kBusyWithNothingShownSeconds);

    // Closes the tabs whose window the user closed, showing the last tab
    // left when the shown one goes; whether it closed any.
    static bool closeRequestedTabs(Browser& browser);

    // Until when work still under way may hold the host: its busy limit
    // after the last waitWhileShown began to find nothing shown, or from
    // now when none has returned.
    static std::chrono::steady_clock::time_point busyLimitEnds();

private:
    static bool classShown(const wchar_t* windowClass);
    static bool viewerOrReturnShown();
    // Time passes for the program as for the user: the test clock, when one
    // is set, moves on with the real one.
    static void letTimePass();
};

} // namespace tesvara::host
