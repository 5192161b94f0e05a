#pragma once

#include <string>

namespace tesvara::host {

// What the stand-in browser was asked to do.
struct HostOptions {
    // The feed the viewer opens (HalvoranLaunchFromFeed); empty for none.
    std::string launchFeed;
    // A page or folder opened in a tab, whose media the toolbar button then
    // shows (a URL or a path); empty for none.
    std::string openPage;
    // The command script run after that (see HostScript.h; "-": standard
    // input); empty for none.
    std::string scriptPath;
    // Where the viewer's settled frame is written as PNG; empty for none.
    std::string snapshotPath;
    // No display: the null display and the software back end; the host ends
    // once the viewer has settled, or the script has run.
    bool headless = false;
    // On a display, http and https links the viewer opens also go to the
    // desktop's browser (xdg-open).
    bool desktopBrowser = true;
    bool help = false;

    // Reads the arguments after the program name. False, with the reason in
    // `error`, for an unknown or incomplete argument.
    bool parse(int argc, char** argv, std::string& error);

    static const char* usage();
};

} // namespace tesvara::host
