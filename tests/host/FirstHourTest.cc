// test-labels: first-hour browser-road
// What a new user meets: `scripts/run` on a folder, a folder URL, a picture,
// a feed file or a feed URL shows the pictures; --help answers; whatever cannot be shown is said in one
// line with a non-zero status; command scripts wait for their pages and fail
// where the user's expectation fails.
#include "platform/shim/raster/FramePng.h"
#include "support/ColourCount.h"
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/SolidPictures.h"
#include "support/XDesktop.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <fstream>
#include <string>
#include <vector>


using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");
const std::string kRun = std::string(TESVARA_DATA_DIR) + "/../scripts/run";

typedef ErrorsOfRun RunResult;

// Runs `scripts/run` headless with the built host; standard error comes back.
RunResult runHeadless(const ScratchHome& home, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {kRun, "--headless"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> environment = home.environment();
    environment["TESVARA_HOST"] = kHost;
    return runForErrors(command, environment);
}

// Runs tesvara-host on a command script, headless; standard error comes back.
RunResult runScript(const ScratchHome& home, const std::string& script)
{
    const std::string path = home.file("commands.script");
    std::ofstream(path) << script;
    return runForErrors({kHost, "--headless", "--script", path}, home.environment());
}

// A home whose installation started once before, as the users of these
// runs.
void startedBefore(const ScratchHome& home)
{
    std::string errors;
    EXPECT_TRUE(home.startOnce(kHost, &errors)) << errors;
}

} // namespace

TEST(FirstHour, ScriptsRunShowsAFolderAFolderUrlAFeedFileAndAFeedUrl)
{
    TempDir pictures;
    writeSolidPictures(pictures);
    const std::string feedFile = writeSolidPictureFeed(pictures);
    LoopbackServer server;
    const std::vector<uint8_t> jpegs[] = {encodeSolidJpeg(200, 150, kSolidColours[0]), encodeSolidJpeg(200, 150, kSolidColours[1]),
                                          encodeSolidJpeg(200, 150, kSolidColours[2])};
    server.server().Get(R"(/(\d)\.jpg)", [&](const httplib::Request& request, httplib::Response& response) {
        const std::vector<uint8_t>& jpeg = jpegs[std::stoi(request.matches[1])];
        response.set_content(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
    });
    server.server().Get("/feed.rss", [&](const httplib::Request&, httplib::Response& response) {
        std::string items;
        for (int i = 0; i < 3; ++i) {
            const std::string url = server.url("/" + std::to_string(i) + ".jpg");
            items += "<item><guid>w" + std::to_string(i) + "</guid><media:content url=\"" + url +
                     "\" type=\"image/jpeg\"/><media:thumbnail url=\"" + url + "\"/></item>";
        }
        response.set_content("<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\"><channel>" + items +
                                 "</channel></rss>",
                             "application/rss+xml");
    });
    server.start();

    const struct {
        const char* name;
        std::string target;
    } cases[] = {
        {"a folder path", pictures.path()},
        {"a folder URL", "file://" + pictures.path() + "/"},
        {"a feed file", feedFile},
        {"a feed URL", server.url("/feed.rss")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchHome home;
        startedBefore(home);
        const std::string snapshot = home.file("viewer.png");
        const RunResult run = runHeadless(home, {"--snapshot", snapshot, c.target});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_TRUE(showsSolidPictures(snapshot));
    }
}

// One picture, named by a path or a "file:" URL, opens its folder in the
// stand-in browser and the viewer on that folder.
TEST(FirstHour, APictureOpensItsFolderAndTheViewerOnIt)
{
    TempDir pictures;
    writeSolidPictures(pictures);
    std::string url = "file://" + pictures.file("picture 0.jpg");
    url.replace(url.find(' '), 1, "%20");
    const struct {
        const char* what;
        // Run by bash in the pictures' folder.
        std::string command;
    } cases[] = {
        {"scripts/run PATH", "\"$RUN\" --headless --snapshot \"$SNAPSHOT\" \"$PWD/picture 0.jpg\""},
        {"scripts/run file: URL", "\"$RUN\" --headless --snapshot \"$SNAPSHOT\" " + url},
        {"scripts/run NAME", "\"$RUN\" --headless --snapshot \"$SNAPSHOT\" \"./picture 0.jpg\""},
        {"tesvara-host --open NAME", "\"$HOST\" --headless --snapshot \"$SNAPSHOT\" --open \"picture 0.jpg\""},
        {"tesvara-host --launch-feed URL", "\"$HOST\" --headless --snapshot \"$SNAPSHOT\" --launch-feed " + url},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchHome home;
        startedBefore(home);
        std::map<std::string, std::string> environment = home.environment();
        environment["RUN"] = kRun;
        environment["HOST"] = kHost;
        environment["TESVARA_HOST"] = kHost;
        environment["SNAPSHOT"] = home.file("viewer.png");
        RunResult run;
        run.status = runProgram({"/bin/bash", "-c", "cd \"$0\" && " + c.command + " 2>&1 >/dev/null", pictures.path()},
                                environment, &run.errors);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "") << "nothing to say";
        EXPECT_TRUE(showsSolidPictures(home.file("viewer.png")));
    }
}

// A file named as a picture whose bytes are no picture's is not opened as
// one; --help answers with the usage and success.
TEST(FirstHour, ANameDoesNotMakeAPictureAndHelpAnswers)
{
    TempDir scratch;
    std::ofstream(scratch.file("notes.jpg")) << "plain text";
    ScratchHome home;
    startedBefore(home);
    const RunResult run = runHeadless(home, {scratch.file("notes.jpg")});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.errors.find("picture"), std::string::npos) << run.errors;

    std::map<std::string, std::string> environment = home.environment();
    environment["TESVARA_HOST"] = kHost;
    for (const std::string& program : {kRun, kHost}) {
        std::string output;
        EXPECT_EQ(runProgram({program, "--help"}, environment, &output), 0) << program;
        EXPECT_EQ(output.compare(0, 6, "usage:"), 0) << output;
    }
}

TEST(FirstHour, WhatCannotBeShownIsSaidInOneLine)
{
    TempDir empty;
    TempDir pages;
    std::ofstream(pages.file("page.html")) << "<html><body><h1>Words only</h1><p>No pictures here.</p></body></html>";
    ThumbnailFeedServer feeds;
    const std::string refused = refusingUrl("/feed.xml");

    const struct {
        const char* name;
        std::string target;
        const char* says;
    } cases[] = {
        {"a missing file", empty.file("missing.xml"), "No such file"},
        {"a refused connection", refused, "could not be loaded"},
        {"a 404", feeds.pageUrl().substr(0, feeds.pageUrl().size() - 9) + "missing.xml",
         "could not be loaded: the server answered 404 (Not Found)"},
        {"a page without media given as a feed", pages.file("page.html"),
         "could not be loaded: the reply is not a feed: it is a web page"},
        {"an empty folder", empty.path(), "no pictures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchHome home;
        startedBefore(home);
        const RunResult run = runHeadless(home, {"--snapshot", home.file("viewer.png"), c.target});
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(lineCount(run.errors), 1) << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    }
}

TEST(FirstHour, CommandScriptsWaitForTheirPagesAndFailWhereTheUserWouldNotice)
{
    TempDir pictures;
    writeSolidPictures(pictures);
    TempDir pages;
    std::ofstream(pages.file("page.html")) << "<html><body><p>Nothing to see.</p></body></html>";

    // open, then button at once: the button acts on the loaded page.
    {
        ScratchHome home;
        startedBefore(home);
        const std::string snapshot = home.file("wall.png");
        const RunResult run = runScript(home, "open file://" + pictures.path() + "/\nbutton\nsnapshot " + snapshot + "\n");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_TRUE(showsSolidPictures(snapshot));
    }
    // The button on a page without media fails at its line.
    {
        ScratchHome home;
        startedBefore(home);
        const RunResult run = runScript(home, "open file://" + pages.file("page.html") + "\nbutton\nquit\n");
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.errors.find("line 2: the page holds no media the viewer recognises: button"), std::string::npos)
            << run.errors;
    }
    // A snapshot with no viewer fails at once, with the reason.
    {
        ScratchHome home;
        startedBefore(home);
        const auto start = std::chrono::steady_clock::now();
        const RunResult run = runScript(home, "open about:blank\nsnapshot " + home.file("none.png") + "\n");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.errors.find("line 2: no viewer is shown"), std::string::npos) << run.errors;
        // Far below the minute a wait for the viewer would take.
        EXPECT_LT(seconds, 30.0);
    }
}

// On a display the viewer opened by a run stays until the user closes it,
// and the run ends once the user has closed the folder's tab too.
TEST(FirstHour, OnADisplayTheViewerAndItsTabStayUntilTheyAreClosed)
{
    XvfbServer display(1024, 768);
    ASSERT_TRUE(display.running()) << display.error();
    TempDir pictures;
    writeSolidPictures(pictures);
    ScratchHome home;
    startedBefore(home);
    std::map<std::string, std::string> environment = home.environment();
    environment["DISPLAY"] = display.display();
    // A user's run: the real display and clock (the test process itself is
    // switched to the null display).
    environment.erase("TESVARA_TEST_CLOCK");
    environment["TESVARA_NULL_DISPLAY"] = "0";
    environment["TESVARA_HOST"] = kHost;

    // The run is bounded, so that a viewer that never closes fails the test
    // instead of hanging it.
    std::future<int> run = std::async(std::launch::async, [&] {
        return runProgram({"/usr/bin/timeout", "120", kRun, pictures.path()}, environment);
    });
    const std::map<std::string, std::string> onDisplay = {{"DISPLAY", display.display()}};
    std::string windows;
    for (int i = 0; i < 900 && windows.empty(); ++i) {
        runProgram({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "^Tesvara"}, onDisplay, &windows);
        if (windows.empty() && run.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
            break;
    }
    ASSERT_FALSE(windows.empty()) << "no window appeared";
    // The viewer stays after the run's last step.
    EXPECT_EQ(run.wait_for(std::chrono::seconds(3)), std::future_status::timeout) << "the run ended with the viewer open";
    // Escape leaves the viewer; the folder's tab stays until the user closes
    // it, and the run then ends.
    const std::string window = windows.substr(0, windows.find('\n'));
    runProgram({"/usr/bin/xdotool", "windowfocus", "--sync", window, "key", "Escape"}, onDisplay);
    const XDesktop desktop(display.display());
    EXPECT_TRUE(desktop.waitForWindow("^Tesvara", false, 90).empty()) << "the viewer did not close";
    EXPECT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the run ended with its tab shown";
    const std::string tab = desktop.visibleWindow("^Stand-in Browser Tab$");
    ASSERT_FALSE(tab.empty()) << "no tab shown";
    ASSERT_TRUE(desktop.requestClose(tab));
    ASSERT_EQ(run.wait_for(std::chrono::seconds(90)), std::future_status::ready)
        << "the run did not end when the tab closed";
    EXPECT_EQ(run.get(), 0);
}
