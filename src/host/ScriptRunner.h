#pragma once

// Runs a command script (HostScript.h) in the stand-in browser: its tabs,
// the window's toolbar buttons, the keyboard, idle waits and snapshots of
// the viewer. The calling thread is the browser window's thread.

#include "host/Browser.h"
#include "host/HostScript.h"
#include "host/ViewerWatch.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tesvara::host {

class BrowserExtensions;
class BrowserTab;
class FeedOutcome;
class PictureOutcome;

class ScriptRunner {
public:
    // Real seconds a wait for the program, or for the viewer to appear or
    // settle, may take.
    static constexpr double kIdleSeconds = 60;
    static constexpr double kShowSeconds = 60;
    static constexpr double kSettleSeconds = 120;
    // Real seconds between looks at the tabs their user closed while the
    // viewer is waited for.
    static constexpr double kLookSeconds = 0.2;
    // Times the button's tab is brought back to the front before a press
    // gives up on tabs the program keeps putting there.
    static constexpr int kPressTries = 10;

    // The browser window opens: every tab gets the extensions' helper
    // objects and their toolbar buttons.
    explicit ScriptRunner(BrowserExtensions& extensions);
    // Closes the tabs still open, as quit does.
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs the commands in order. At the first one that fails it stops,
    // with "line N: reason: command" in `error`.
    bool run(const HostScript& script, std::string& error);

    // Opens the page in a new tab and presses the toolbar button, as the
    // commands open and button do, but as a user presses it: once the page
    // shows and the program has taken it, whatever transfers it started
    // meanwhile; empty when the viewer shows the page's media, else why not.
    std::string openAndPress(const std::string& url);

    // Waits for the viewer to appear and settle and writes its picture as
    // PNG; empty when written, else why not.
    std::string snapshot(const std::string& path);

    // Whether a snapshot was written of a viewer that still changed.
    bool wroteUnsettledSnapshot() const { return unsettled_; }
    // Whether the script ended with quit.
    bool quitted() const { return quitted_; }
    // A viewer was asked for: a launch before the script (told by the
    // caller; a press of the toolbar button tells it itself).
    void expectViewer() { viewerExpected_ = true; }
    const ViewerWatch& viewer() const { return viewer_; }

    // Told of every URL the module opens in the browser.
    void setLinkHandler(const Browser::LinkHandler& handler);
    // Waits for a viewer on its way that has not shown yet, then runs while
    // a tab's window, the viewer or the button that returns to it is on the
    // screen, closing the tabs their user closes all along; returns once
    // none is left (ScreenPresence.h).
    void stayWhileShown();

private:
    // Empty when the command ran, else why it failed.
    std::string runCommand(const HostCommand& command);
    std::string runScript(BrowserTab& tab, const HostCommand& command);
    // Presses the toolbar button of the tab, brought to the front first,
    // once the program is idle (waitIdle).
    std::string pressButton(const boost::shared_ptr<BrowserTab>& tab, bool transfersToo = true);
    std::string hover(BrowserTab& tab, const ElementPick& element);
    static void pressKeys(const std::vector<KeyStroke>& keys);
    // Waits until the program's threads are idle, and with transfersToo the
    // transfers they started have ended too.
    std::string waitIdle(bool transfersToo = true);
    // Waits until the viewer is open, whatever opens it.
    std::string waitForViewer();
    // After open or navigate: waits until the tab's page has loaded and the
    // program is idle (waitIdle); why not, or why the page could not be
    // loaded.
    std::string waitForPage(BrowserTab& tab, bool transfersToo = true);
    // After a press of the tab's button: waits until the viewer is open and
    // settled; fails, saying why, when it got no picture since `pictures`
    // and `feeds` began to count, naming the frames of the page that showed
    // empty where it holds no media. A viewer its user closed first fails
    // only when it had told by then that a feed failed or held nothing to
    // show.
    std::string waitForPictures(BrowserTab& tab, const PictureOutcome& pictures, const FeedOutcome& feeds);
    void quit();

    BrowserExtensions& extensions_;
    boost::shared_ptr<Browser> browser_;
    // By the numbers the script gave them.
    std::map<int, boost::shared_ptr<BrowserTab>> tabs_;
    ViewerWatch viewer_;
    bool unsettled_ = false;
    bool quitted_ = false;
    bool viewerExpected_ = false;
};

} // namespace tesvara::host
