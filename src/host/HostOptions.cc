/*
 * Reads the host's command line into HostOptions and holds the help text. parse walks the
 * arguments once, filling fields as it goes, then checks that the combination makes sense; the
 * first fault ends it. Fields filled before a fault keep their values, so the options count only
 * when parse returns true.
 */
#include "host/HostOptions.h"

#include <cstring>

namespace tesvara::host {

bool HostOptions::parse(int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // as an option. Its form is not looked at: "--open --headless" sets openPage to
        // "--headless".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = std::string(argument) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (std::strcmp(argument, "--launch-feed") == 0) {
            if (!value(launchFeed))
                return false;
        } else if (std::strcmp(argument, "--open") == 0) {
            if (!value(openPage))
                return false;
        } else if (std::strcmp(argument, "--script") == 0) {
            if (!value(scriptPath))
                return false;
        } else if (std::strcmp(argument, "--snapshot") == 0) {
            if (!value(snapshotPath))
                return false;
        } else if (std::strcmp(argument, "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(argument, "--no-desktop-browser") == 0) {
            desktopBrowser = false;
        } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            help = true;
        } else {
            error = std::string("unknown argument ") + argument;
            return false;
        }
    }
    // The other options only shape a run and are not enough alone. An empty value counts as not
    // given, since only emptiness is tested.
    if (launchFeed.empty() && openPage.empty() && scriptPath.empty() && !help) {
        error = "nothing to do: give --launch-feed URL, --open URL or --script FILE";
        return false;
    }
    // --launch-feed may go with either of the two. This test holds with --help as well.
    if (!openPage.empty() && !scriptPath.empty()) {
        error = "--open and --script cannot go together";
        return false;
    }
    return true;
}

const char* HostOptions::usage()
{
    return "usage: tesvara-host [--launch-feed URL] [--open URL | --script FILE] [--snapshot FILE.png]\n"
           "                    [--headless] [--no-desktop-browser]\n"
           "  --launch-feed URL  open the viewer on a feed (a URL or a path)\n"
           "  --open URL         open a page or folder (a URL or a path) in a tab and press\n"
           "                     the toolbar button, as a user does\n"
           "  --script FILE      run the commands in FILE (- for standard input): open,\n"
           "                     navigate, hover, button, key, wait-idle, wait-viewer,\n"
           "                     snapshot, show, hide, close, quit; see the README\n"
           "  --snapshot FILE    write the viewer's frame, once it has settled, as PNG\n"
           "  --headless         no display: software drawing, end once settled\n"
           "  --no-desktop-browser\n"
           "                     links the viewer opens go to a tab only, never also to\n"
           "                     the desktop's browser\n";
}

} // namespace tesvara::host
