#pragma once

#include "host/HostOptions.h"

#include <string>

namespace tesvara::host {

class FeedOutcome;
class HostScript;
class LinkOpener;
class PictureOutcome;

// The stand-in browser: loads and registers the module, records its own
// version, then drives the module as a browser would (the launch of a feed,
// a command script with tabs and the toolbar button) and watches the viewer.
class TesvaraHost {
public:
    // Exit codes of run.
    enum Status {
        Ok = 0,
        Failed = 1,
        Usage = 2,
        // The viewer still changed when the time was up; the last frame was
        // written all the same.
        NotSettled = 3,
    };

    // Seconds of real time the viewer has to appear, and to settle.
    static constexpr double kShowSeconds = 60;
    static constexpr double kSettleSeconds = 120;

    // Sets the switches of a headless run in the environment, before the
    // stand-in layer first looks at them.
    static void prepareEnvironment(const HostOptions& options);

    int run(const HostOptions& given);

    // The URL of the feed to launch: a URL as it is, a plain path (relative
    // to the current folder) as a "file:" URL. False, with the reason in
    // words, for a folder and for a feed that cannot be loaded. A feed that
    // loads but is no feed is left to the viewer, which tells its failure.
    static bool resolveFeed(const std::string& argument, std::string& url, std::string& reason);
    // The "file:" URL of the folder (ending in "/") of the picture that a
    // path or "file:" URL names: a regular file whose first bytes are those
    // of an image format. False for anything else.
    static bool pictureFolderUrl(const std::string& argument, std::string& folderUrl);
    // The text as one word of a POSIX shell's command line: as it is when
    // nothing in it is special to the shell, else in single quotes, each
    // single quote in it written '\''.
    static std::string shellWord(const std::string& text);
    // The "file:" URL of an absolute path, escaped.
    static std::string fileUrl(const std::string& path);
    // A URL as it is; a plain path (relative to the current folder) as a
    // "file:" URL; empty when the current folder cannot be read.
    static std::string urlOf(const std::string& argument);

private:
    // After a launch without a script: waits for the viewer, writes the
    // snapshot asked for, says why when it got no picture since `pictures`
    // and `feeds` began to count, and on a display stays while the viewer or
    // the button that returns to it is on the screen. A viewer its user
    // closed before it settled is no failure; a feed that had failed by
    // then is told all the same.
    int watchLaunch(const HostOptions& options, const std::string& feedUrl, const PictureOutcome& pictures,
                    const FeedOutcome& feeds);
    // Opens the page asked for and presses the button, or runs the script,
    // in the browser window; then writes the snapshot asked for and, on a
    // display, stays while a tab, the viewer or the button that returns to
    // it is on the screen.
    int runInBrowser(const HostScript& script, const HostOptions& options, LinkOpener& links);
};

} // namespace tesvara::host
