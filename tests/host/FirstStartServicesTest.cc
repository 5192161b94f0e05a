// test-labels: first-start browser-road
// A new user's first start, through the stand-in browser on a home never
// started before. Without a configuration nothing leaves for a host the user
// did not open: the host names the services once had built in lead to a
// listener here that must see nobody. With a "config.xml" beside the module
// naming servers, the welcome report, the launch ping and the welcome page
// go to them (the page to a tab, never to the desktop's browser), and the
// user's folder still opens in the viewer.
#include "platform/shim/raster/FramePng.h"
#include "support/ColourCount.h"
#include "support/FormerServiceHosts.h"
#include "support/HostRun.h"
#include "support/ScratchInstall.h"
#include "support/SilentPort.h"
#include "support/SolidPictures.h"
#include "support/StatsServer.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// How many pixels of the snapshot show each picture's colour; empty when
// there is no snapshot.
std::vector<int> colourCounts(const std::string& snapshot)
{
    const boost::shared_ptr<shim::FrameBuffer> frame = shim::FramePng::read(snapshot);
    std::vector<int> counts;
    if (frame) {
        for (const Rgba& colour : kSolidColours)
            counts.push_back(pixelsNear(*frame, colour));
    }
    return counts;
}

std::string readFile(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

} // namespace

TEST(FirstStartServices, WithoutAConfigurationNothingLeavesForAHostTheUserDidNotOpen)
{
    ScratchHome home;
    TempDir pictures;
    writeSolidPictures(pictures);
    SilentPort listener;
    ASSERT_GT(listener.port(), 0);
    std::map<std::string, std::string> environment = home.environment();
    environment["TESVARA_LOOPBACK_HOSTS"] = formerServiceHostsMappedTo(listener.port());

    // The folder in a tab and in the viewer, the detail view of a picture,
    // back to the wall, out of the viewer.
    const std::string script = home.file("first-start.script");
    std::ofstream(script) << "open file://" << pictures.path() << "/\nbutton\nwait-idle\nsnapshot "
                          << home.file("wall.png") << "\nkey Return\nwait-idle\nsnapshot " << home.file("detail.png")
                          << "\nkey Escape\nwait-idle\nkey Escape\nwait-idle\nquit\n";
    const ErrorsOfRun run = runForErrors({outputPath("tesvara-host"), "--headless", "--script", script}, environment);
    ASSERT_EQ(run.status, 0) << run.errors;

    // Every picture on the wall; one of them filling the detail view.
    const std::vector<int> wall = colourCounts(home.file("wall.png"));
    ASSERT_EQ(wall.size(), 3u);
    for (int count : wall)
        EXPECT_GT(count, 500);
    const std::vector<int> detail = colourCounts(home.file("detail.png"));
    ASSERT_EQ(detail.size(), 3u);
    EXPECT_GT(*std::max_element(detail.begin(), detail.end()), 4 * *std::max_element(wall.begin(), wall.end()))
        << "the detail view shows one picture large";

    EXPECT_EQ(listener.connections(), std::vector<std::string>{});
}

TEST(FirstStartServices, WithServersConfiguredTheWelcomeGoesToThemAndTheFolderStillOpens)
{
    XvfbServer display(800, 600);
    ASSERT_TRUE(display.running()) << display.error();
    ScratchInstall install;
    ASSERT_TRUE(install.ready()) << install.error();
    StatsServer server;
    std::ofstream(install.file("config.xml")) << "<?xml version=\"1.0\"?>\n" << server.configXml() << "\n";
    ScratchHome home;
    TempDir pictures;
    writeSolidPictures(pictures);
    SilentPort listener;
    ASSERT_GT(listener.port(), 0);

    // The desktop's browser is a recorder.
    std::map<std::string, std::string> environment = home.environmentOnDisplay(display.display());
    environment["TESVARA_LOOPBACK_HOSTS"] = formerServiceHostsMappedTo(listener.port());

    // The toolbar button's press ends only once the viewer shows the
    // folder's pictures (and fails when it shows none).
    const std::string script = home.file("first-start.script");
    std::ofstream(script) << "open file://" << pictures.path() << "/\nbutton\nwait-idle\nsnapshot "
                          << home.file("wall.png") << "\nquit\n";
    std::string output;
    const int status =
        runProgram(home.withErrorsToFile({"/usr/bin/timeout", "150", install.host(), "--script", script}), environment,
                   &output);
    ASSERT_EQ(status, 0) << readFile(home.file("errors"));
    EXPECT_TRUE(showsSolidPictures(home.file("wall.png")));

    // The first start's report, ping and page, each once, to the servers
    // configured, all naming this installation as a new install.
    const std::vector<StatsServer::Request> reports = server.requestsTo(StatsServer::welcomePath);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].document.find("<installTypeID>2</installTypeID>"), std::string::npos) << reports[0].document;
    const std::vector<StatsServer::Request> pings = server.requestsTo(StatsServer::pingPath);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].query.at("t"), "i");
    const std::vector<StatsServer::Request> pages = server.requestsTo(StatsServer::welcomePagePath);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].method, "GET");
    EXPECT_EQ(pages[0].query.at("g"), pings[0].query.at("g"));
    EXPECT_EQ(pages[0].query.at("t"), "i");

    // The page went to a tab of the stand-in browser, and to nothing else.
    EXPECT_NE(output.find("opened http://" + server.host() + StatsServer::welcomePagePath + "?g="), std::string::npos)
        << output;
    EXPECT_EQ(home.desktopOpened(), "");
    EXPECT_EQ(listener.connections(), std::vector<std::string>{});
}
