// test-labels: platform-module
// The stand-in browser as a user runs it: its arguments, and a headless
// launch of a feed served on loopback that ends in a snapshot of the viewer.
#include "platform/shim/raster/FramePng.h"
#include "support/Fixtures.h"
#include "support/GoldenImage.h"
#include "support/HostRun.h"

#include <gtest/gtest.h>

#include <sstream>

#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

} // namespace

TEST(TesvaraHost, ArgumentsItDoesNotKnowEndItWithUsage)
{
    ScratchHome home;
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{}, 2},
        {{"--launch-feed"}, 2},
        {{"--snapshot", "x.png"}, 2},
        {{"--launch-feed", "http://127.0.0.1:9/f.xml", "--bogus"}, 2},
        {{"--script"}, 2},
        {{"--help"}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{kHost};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string output;
        EXPECT_EQ(runProgram(arguments, home.environment(), &output), c.status)
            << (c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
        if (c.status == 0) {
            EXPECT_NE(output.find("--launch-feed URL"), std::string::npos) << output;
        }
    }
}

TEST(TesvaraHost, AHeadlessLaunchEndsInASnapshotOfTheWallWithTheFeedsThumbnails)
{
    ScratchHome home;
    ThumbnailFeedServer feed;
    const std::string snapshot = home.file("viewer.png");
    std::string output;
    ASSERT_EQ(runProgram({kHost, "--headless", "--launch-feed", feed.feedUrl(), "--snapshot", snapshot},
                         home.environment(), &output),
              0)
        << output;
    // The snapshot's path, after any page the run opened (a first start
    // opens the welcome page), each on a line of its own.
    ASSERT_GE(output.size(), snapshot.size() + 1);
    EXPECT_EQ(output.substr(output.size() - snapshot.size() - 1), snapshot + "\n");
    std::istringstream lines(output.substr(0, output.size() - snapshot.size() - 1));
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("opened http", 0), 0u) << line;
    const boost::shared_ptr<shim::FrameBuffer> frame = shim::FramePng::read(snapshot);
    ASSERT_TRUE(frame);
    // The viewer covers the null display's monitor.
    EXPECT_EQ(frame->width(), 1280);
    EXPECT_EQ(frame->height(), 1024);
    // The wall with the feed's four thumbnails, every fade ended.
    EXPECT_TRUE(matchesGolden(*frame, "host/launch-feed-wall.png"));
}
