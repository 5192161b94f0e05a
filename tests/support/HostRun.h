#pragma once

// Running tesvara-host as a user runs it, from a test: a scratch home for
// its data, configuration and registry, and a loopback server of a Media
// RSS feed with small solid thumbnails and a page that announces it.
//
//   ScratchHome home;  ThumbnailFeedServer feed;
//   runProgram({kHost, "--headless", "--launch-feed", feed.feedUrl()}, home.environment());

#include "support/ColourCount.h"
#include "support/FormerServiceHosts.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"
#include "support/TestImages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::test {

// A scratch home for one run: data folder, configuration and registry, the
// test clock, and the host names the product's services once had built in
// mapped to a closed loopback port, which also keeps every other host but
// loopback out of reach.
class ScratchHome {
public:
    std::map<std::string, std::string> environment() const
    {
        return {{"HOME", dir_.path()},
                {"XDG_DATA_HOME", dir_.file("data")},
                {"XDG_CONFIG_HOME", dir_.file("config")},
                {"TESVARA_REGISTRY_FILE", dir_.file("registry.sqlite")},
                {"TESVARA_TEST_CLOCK", "1000000000"},
                {"TESVARA_LOOPBACK_HOSTS", formerServiceHostsMappedTo(1)}};
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

    // Where withErrorsToFile() puts what a run told the user.
    std::string errorsFile() const { return dir_.file("errors"); }
    // `command` run so that its standard error is added to errorsFile(); the
    // shell gives way to it, so the process a test waits for or signals is
    // the command's own.
    std::vector<std::string> withErrorsToFile(const std::vector<std::string>& command) const
    {
        std::vector<std::string> run = {"/bin/sh", "-c", "exec 2>>\"$0\" && exec \"$@\"", errorsFile()};
        run.insert(run.end(), command.begin(), command.end());
        return run;
    }

    // The environment of a run on the X display, drawn in software, with a
    // recorder in place of the desktop's browser: an xdg-open early on the
    // PATH that writes each URL it is given as a line of desktopOpened().
    std::map<std::string, std::string> environmentOnDisplay(const std::string& display) const
    {
        const std::string bin = dir_.file("bin");
        ::mkdir(bin.c_str(), 0700);
        const std::string opener = bin + "/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << dir_.file("desktop-opened") << "'\n";
        ::chmod(opener.c_str(), 0700);
        std::map<std::string, std::string> environment = this->environment();
        environment["DISPLAY"] = display;
        environment["TESVARA_NULL_DISPLAY"] = "0";
        environment["TESVARA_SOFTWARE_RENDERING"] = "1";
        environment["PATH"] = bin + ":" + std::getenv("PATH");
        return environment;
    }
    // What the desktop's browser was given in a run on the display, a line
    // a URL.
    std::string desktopOpened() const
    {
        std::ifstream in(dir_.file("desktop-opened"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Runs the host once in this home, headless, as a first start: it
    // records the installation and its version, and where a product site is
    // configured opens the welcome page in a tab of its own, which later
    // starts do not. For runs about something else. False, with the host's
    // errors, when the run failed.
    bool startOnce(const std::string& host, std::string* errors = nullptr) const
    {
        const std::string script = dir_.file("first-start.script");
        std::ofstream(script) << "open about:blank\nquit\n";
        std::string output;
        const int status = runProgram({"/bin/bash", "-c", "\"$0\" \"$@\" 2>&1 >/dev/null", host, "--headless",
                                       "--script", script},
                                      environment(), &output);
        if (errors)
            *errors = output;
        return status == 0;
    }

private:
    TempDir dir_;
};

// A run's exit status and what it wrote to standard error.
struct ErrorsOfRun {
    int status = -1;
    std::string errors;
};

// Runs the command (its standard output thrown away) in that environment.
inline ErrorsOfRun runForErrors(const std::vector<std::string>& command,
                                const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> wrapped = {"/bin/bash", "-c", "\"$0\" \"$@\" 2>&1 >/dev/null"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    ErrorsOfRun run;
    run.status = runProgram(wrapped, environment, &run.errors);
    return run;
}

inline int lineCount(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A Media RSS feed of four items with small solid thumbnails at
// "/feed.xml", and at "/page.html" a page that announces it. The items name
// the server's own port, so the bodies are made once it listens. With
// `linked`, each item links to a page of its own on the server
// (itemPath), and the server keeps the paths it was asked for.
class ThumbnailFeedServer {
public:
    explicit ThumbnailFeedServer(bool linked = false)
    {
        server_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            requested_.push_back(request.path);
            const auto found = bodies_.find(request.path);
            if (found == bodies_.end()) {
                response.status = 404;
                return;
            }
            const char* type = request.path == "/feed.xml"                  ? "application/rss+xml"
                               : request.path.rfind("/thumbs/", 0) == 0 ? "image/jpeg"
                                                                            : "text/html";
            response.set_content(found->second, type);
        });
        server_.start();
        std::string items;
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < kItems; ++i) {
            const std::string name = "/thumbs/" + std::to_string(i) + ".jpg";
            const std::vector<uint8_t> jpeg = encodeSolidJpeg(160, 120, colour(i));
            bodies_[name] = std::string(jpeg.begin(), jpeg.end());
            std::string link;
            if (linked) {
                bodies_[itemPath(i)] = "<!DOCTYPE html><html><body><h1>Item " + std::to_string(i) + "</h1></body></html>";
                link = "<link>" + server_.url(itemPath(i)) + "</link>";
            }
            items += "<item><title>Item " + std::to_string(i) + "</title>" + link + "<guid>item-" + std::to_string(i) +
                     "</guid><media:content url=\"" + server_.url(name) +
                     "\" type=\"image/jpeg\" width=\"160\" height=\"120\"/><media:thumbnail url=\"" +
                     server_.url(name) + "\"/></item>";
        }
        bodies_["/feed.xml"] = "<?xml version=\"1.0\"?><rss version=\"2.0\" "
                               "xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><title>Four</title>" +
                               items + "</channel></rss>";
        bodies_["/page.html"] = "<!DOCTYPE html><html><head><title>Four pictures</title>"
                                "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Four\" "
                                "href=\"/feed.xml\"></head><body><h1>Four pictures</h1>"
                                "<p><img id=\"first\" src=\"/thumbs/0.jpg\" width=\"160\" height=\"120\"></p>"
                                "</body></html>";
    }

    static constexpr int kItems = 4;
    // The solid colour of each item's picture.
    static Rgba colour(int item)
    {
        const Rgba colours[kItems] = {{200, 60, 40}, {40, 160, 70}, {50, 90, 200}, {230, 200, 60}};
        return colours[item];
    }
    // Whether the screen shows some of the feed's pictures (two or more), as
    // the viewer's wall shows them.
    static bool shownOn(const shim::FrameBuffer& screen)
    {
        int shown = 0;
        for (int item = 0; item < kItems; ++item)
            shown += pixelsNear(screen, colour(item)) > 500;
        return shown >= 2;
    }

    std::string feedUrl() { return server_.url("/feed.xml"); }
    std::string pageUrl() { return server_.url("/page.html"); }
    // The page an item of a linked feed links to.
    static std::string itemPath(int item) { return "/item-" + std::to_string(item) + ".html"; }
    std::string itemUrl(int item) { return server_.url(itemPath(item)); }
    bool wasAskedFor(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::find(requested_.begin(), requested_.end(), path) != requested_.end();
    }

private:
    // Before the server, which stops first.
    std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::vector<std::string> requested_;
    LoopbackServer server_;
};

} // namespace tesvara::test
