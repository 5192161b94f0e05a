// test-labels: platform-module
// The stand-in browser as a user runs it: its arguments, and a headless
// launch of a feed served on loopback that ends in a snapshot of the viewer.
#include "platform/shim/raster/FramePng.h"
#include "support/Fixtures.h"
#include "support/GoldenImage.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

// A scratch home for one run: data folder, configuration and registry.
class ScratchHome {
public:
    std::map<std::string, std::string> environment() const
    {
        return {{"HOME", dir_.path()},
                {"XDG_DATA_HOME", dir_.file("data")},
                {"XDG_CONFIG_HOME", dir_.file("config")},
                {"TESVARA_REGISTRY_FILE", dir_.file("registry.sqlite")},
                {"TESVARA_TEST_CLOCK", "1000000000"}};
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    TempDir dir_;
};

// A Media RSS feed of four items with small solid thumbnails. The items
// name the server's own port, so the bodies are made once it listens.
class ThumbnailFeedServer {
public:
    ThumbnailFeedServer()
    {
        server_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = bodies_.find(request.path);
            if (found == bodies_.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second, request.path == "/feed.xml" ? "application/rss+xml" : "image/jpeg");
        });
        server_.start();
        const Rgba colours[] = {{200, 60, 40}, {40, 160, 70}, {50, 90, 200}, {230, 200, 60}};
        std::string items;
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < 4; ++i) {
            const std::string name = "/thumbs/" + std::to_string(i) + ".jpg";
            const std::vector<uint8_t> jpeg = encodeSolidJpeg(160, 120, colours[i]);
            bodies_[name] = std::string(jpeg.begin(), jpeg.end());
            items += "<item><title>Item " + std::to_string(i) + "</title><guid>item-" + std::to_string(i) +
                     "</guid><media:content url=\"" + server_.url(name) +
                     "\" type=\"image/jpeg\" width=\"160\" height=\"120\"/><media:thumbnail url=\"" +
                     server_.url(name) + "\"/></item>";
        }
        bodies_["/feed.xml"] = "<?xml version=\"1.0\"?><rss version=\"2.0\" "
                               "xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><title>Four</title>" +
                               items + "</channel></rss>";
    }

    std::string feedUrl() { return server_.url("/feed.xml"); }

private:
    // Before the server, which stops first.
    std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    LoopbackServer server_;
};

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
    EXPECT_EQ(output, snapshot + "\n");
    const boost::shared_ptr<shim::FrameBuffer> frame = shim::FramePng::read(snapshot);
    ASSERT_TRUE(frame);
    // The viewer covers the null display's monitor.
    EXPECT_EQ(frame->width(), 1280);
    EXPECT_EQ(frame->height(), 1024);
    // The wall with the feed's four thumbnails, every fade ended.
    EXPECT_TRUE(matchesGolden(*frame, "host/launch-feed-wall.png"));
}
