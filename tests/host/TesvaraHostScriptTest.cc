// test-labels: platform-browser
// The stand-in browser run as a program on a command script, headless, on
// the test clock and the software back end: a faulty script is refused
// before anything happens; a tab on a page that announces a feed, or on a
// local folder, and a press of the toolbar button show the wall.
#include "platform/shim/raster/FramePng.h"
#include "support/Fixtures.h"
#include "support/GoldenImage.h"
#include "support/HostRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>
#include <string>
#include <sys/stat.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

std::string writeScript(const ScratchHome& home, const std::string& text)
{
    const std::string path = home.file("commands.script");
    std::ofstream(path) << text;
    return path;
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

// The script is read whole first: a fault on its last line keeps the
// commands before it from running, and the module is not even registered.
TEST(TesvaraHostScript, AFaultyScriptEndsTheRunBeforeAnythingHappens)
{
    ScratchHome home;
    const std::string snapshot = home.file("never.png");
    const std::string scripts[] = {
        "open about:blank\nsnapshot " + snapshot + "\nhover img 0\n",
        "snapshot " + snapshot + "\nfly away\n",
    };
    for (const std::string& script : scripts) {
        std::string output;
        EXPECT_EQ(runProgram({kHost, "--headless", "--script", writeScript(home, script)}, home.environment(),
                             &output),
                  2)
            << script;
        EXPECT_EQ(output, "");
        EXPECT_FALSE(exists(snapshot));
        EXPECT_FALSE(exists(home.file("registry.sqlite"))) << "nothing was registered";
    }
    EXPECT_EQ(runProgram({kHost, "--headless", "--script", home.file("missing.script")}, home.environment()), 2);
}

namespace {

// Opens url in a tab, presses the toolbar button and compares the viewer's
// snapshot with the golden picture.
::testing::AssertionResult buttonShowsWall(const std::string& url, const std::string& golden)
{
    ScratchHome home;
    const std::string snapshot = home.file("wall.png");
    const std::string script = "open " + url + "\n"
                               "wait-idle\n"
                               "button\n"
                               "snapshot " + snapshot + "\n"
                               "quit\n";
    const int status = runProgram({kHost, "--headless", "--script", writeScript(home, script)}, home.environment());
    if (status != 0)
        return ::testing::AssertionFailure() << "tesvara-host ended with " << status;
    const boost::shared_ptr<shim::FrameBuffer> frame = shim::FramePng::read(snapshot);
    if (!frame)
        return ::testing::AssertionFailure() << "no snapshot was written";
    return matchesGolden(*frame, golden);
}

} // namespace

// A tab on a page that announces a Media RSS feed, and a press of the
// toolbar button: the viewer opens on the feed, and its wall is the one a
// launch of the same feed shows.
TEST(TesvaraHostScript, TheToolbarButtonOnAPageThatAnnouncesAFeedShowsTheFeedsWall)
{
    ThumbnailFeedServer feed;
    EXPECT_TRUE(buttonShowsWall(feed.pageUrl(), "host/launch-feed-wall.png"));
}

// A tab on a local folder shows the folder's listing page; the button
// shows the folder's pictures on the wall.
TEST(TesvaraHostScript, TheToolbarButtonOnALocalFolderShowsItsPictures)
{
    TempDir pictures;
    const Rgba colours[] = {{220, 40, 40}, {40, 200, 60}, {40, 60, 220}};
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> jpeg = encodeSolidJpeg(200, 150, colours[i]);
        std::ofstream(pictures.file("picture-" + std::to_string(i) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
    std::ofstream(pictures.file("notes.txt")) << "not a picture";
    EXPECT_TRUE(buttonShowsWall("file://" + pictures.path() + "/", "host/local-folder-wall.png"));
}
