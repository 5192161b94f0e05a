// test-labels: platform-module
// The stand-in browser as a user runs it: its arguments, and a headless
// launch of a feed served on loopback that ends in a snapshot of the viewer.
#include "host/TesvaraHost.h"
#include "platform/shim/raster/FramePng.h"
#include "support/Fixtures.h"
#include "support/GoldenImage.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// A folder given as a feed is answered with the command that shows it, its
// path written as a shell reads it: pasted, it opens that folder and no
// other, spaces and quotes in its name included; a plain path stays plain.
TEST(TesvaraHost, TheHintForAFolderQuotesItsPathAsTheShellNeedsIt)
{
    ScratchHome home;
    TempDir parent;
    for (const std::string name : {"plain-name_1.0", "My Pictures", "it's \"here\" $HOME `x` \\"}) {
        SCOPED_TRACE(name);
        const std::string folder = parent.file(name);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const ErrorsOfRun run = runForErrors({kHost, "--headless", "--launch-feed", folder}, home.environment());
        EXPECT_EQ(run.status, 1);
        const std::string before = "tesvara-host --open ", after = " shows its pictures";
        const size_t begin = run.errors.find(before), end = run.errors.rfind(after);
        ASSERT_TRUE(begin != std::string::npos && end != std::string::npos && end > begin) << run.errors;
        const std::string word = run.errors.substr(begin + before.size(), end - begin - before.size());
        EXPECT_EQ(word, tesvara::host::TesvaraHost::shellWord(folder));
        if (name == "plain-name_1.0") {
            EXPECT_EQ(word, folder);
        }
        std::string read;
        EXPECT_EQ(runProgram({"/bin/sh", "-c", "printf %s " + word}, home.environment(), &read), 0);
        EXPECT_EQ(read, folder);
    }
}
