// test-labels: browser-road
// The host keeps the viewer whatever back end draws it: the OpenGL window
// on a display with GLX, the software window where "all" asks for effects
// but the display has no OpenGL; and SIGTERM ends the host after a clip with
// sound has played.
#include "platform/shim/raster/FramePng.h"
#include "platform/shim/registry/Registry.h"
#include "support/ChildProcess.h"
#include "support/ColourCount.h"
#include "support/Fixtures.h"
#include "support/HostRun.h"
#include "support/TestClips.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

// The preference as an earlier version left it in the registry: the first
// start takes it into the preference store.
void storeEffectsModeBeforeFirstStart(const ScratchHome& home, const std::wstring& mode)
{
    shim::setRegistryFile(home.file("registry.sqlite"));
    shim::HKEY key;
    ASSERT_EQ(shim::RegCreateKeyExW(shim::HKEY_CURRENT_USER, L"Software\\halvoran\\tesvara\\Storage", 0,
                                    shim::KEY_WRITE, &key, nullptr),
              shim::ERROR_SUCCESS);
    EXPECT_EQ(shim::RegSetValueExW(key, L"EffectsMode", shim::REG_SZ, reinterpret_cast<const shim::BYTE*>(mode.c_str()),
                                   static_cast<shim::DWORD>((mode.size() + 1) * sizeof(wchar_t))),
              shim::ERROR_SUCCESS);
    shim::RegCloseKey(key);
    shim::setRegistryFile("");
    std::string errors;
    ASSERT_TRUE(home.startOnce(kHost, &errors)) << errors;
}

// The host's environment on the display: the real X server, OpenGL allowed.
std::map<std::string, std::string> onDisplay(const ScratchHome& home, const XvfbServer& display)
{
    std::map<std::string, std::string> environment = home.environment();
    environment["DISPLAY"] = display.display();
    environment["TESVARA_NULL_DISPLAY"] = "0";
    environment["TESVARA_SOFTWARE_RENDERING"] = "0";
    return environment;
}

// Whether a shown window of exactly that class is on the display.
bool showsWindowOfClass(const XvfbServer& display, const std::string& windowClass)
{
    std::string windows;
    runProgram({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "^" + windowClass + "$"},
               {{"DISPLAY", display.display()}}, &windows);
    return !windows.empty();
}

::testing::AssertionResult showsTheFeed(const std::string& snapshot)
{
    const boost::shared_ptr<shim::FrameBuffer> frame = shim::FramePng::read(snapshot);
    if (!frame)
        return ::testing::AssertionFailure() << "no snapshot at " << snapshot;
    for (int item = 0; item < ThumbnailFeedServer::kItems; ++item) {
        const int near = pixelsNear(*frame, ThumbnailFeedServer::colour(item));
        if (near < 500)
            return ::testing::AssertionFailure() << "item " << item << " shows in only " << near << " pixels";
    }
    return ::testing::AssertionSuccess();
}

// Waits until the host says it has written its snapshot (on a display it
// then stays, as the viewer is open). False, with what it said, when it
// ended instead.
::testing::AssertionResult snapshotWritten(RunningProgram& host, const std::string& snapshot)
{
    std::string line;
    if (!host.readLine(line))
        return ::testing::AssertionFailure() << "the host ended with status " << host.wait();
    if (line != snapshot)
        return ::testing::AssertionFailure() << "the host wrote " << line;
    return ::testing::AssertionSuccess();
}

// SIGTERM ends the host, and nothing else does first.
::testing::AssertionResult endsOnSigterm(RunningProgram& host)
{
    host.signal(SIGTERM);
    int status = 0;
    if (!host.waitAtMost(60, &status))
        return ::testing::AssertionFailure() << "SIGTERM did not end the host";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM)
        return ::testing::AssertionFailure() << "wait status " << status;
    return ::testing::AssertionSuccess();
}

// With EffectsMode "all", the host launches a feed on the display and
// writes the viewer's snapshot; the viewer's window is of that class (and
// of no other back end's); the host stays until its user ends it.
void expectTheWallDrawnBy(const XvfbServer& display, const std::string& windowClass)
{
    ScratchHome home;
    storeEffectsModeBeforeFirstStart(home, L"all");
    ThumbnailFeedServer feed;
    const std::string snapshot = home.file("viewer.png");
    RunningProgram host({kHost, "--launch-feed", feed.feedUrl(), "--snapshot", snapshot}, onDisplay(home, display));
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(snapshotWritten(host, snapshot));
    for (const char* backEnd : {"TesvaraOpenGLWindowClass", "TesvaraPixoWindowClass"})
        EXPECT_EQ(showsWindowOfClass(display, backEnd), backEnd == windowClass) << backEnd;
    EXPECT_TRUE(showsTheFeed(snapshot));
    EXPECT_TRUE(endsOnSigterm(host));
}

} // namespace

TEST(EveryBackEnd, TheOpenGLViewerIsFoundKeptAndSnapshotted)
{
    XvfbServer display(1024, 768);
    ASSERT_TRUE(display.running()) << display.error();
    expectTheWallDrawnBy(display, "TesvaraOpenGLWindowClass");
}

TEST(EveryBackEnd, WithoutGLXEvenAllDrawsTheWallInSoftware)
{
    XvfbServer display(1024, 768, {"-extension", "GLX"});
    ASSERT_TRUE(display.running()) << display.error();
    expectTheWallDrawnBy(display, "TesvaraPixoWindowClass");
}

TEST(EveryBackEnd, SigtermEndsTheHostAfterAClipWithSoundHasPlayed)
{
    XvfbServer display(1024, 768, {"-extension", "GLX"});
    ASSERT_TRUE(display.running()) << display.error();
    ScratchHome home;
    std::string errors;
    ASSERT_TRUE(home.startOnce(kHost, &errors)) << errors;
    ClipServer clips;
    const std::wstring clip = clips.url("av.mp4");
    // The wall shows an item by its thumbnail.
    const std::vector<uint8_t> jpeg = encodeSolidJpeg(64, 48, {200, 60, 40});
    clips.serve("thumb.jpg", std::string(jpeg.begin(), jpeg.end()));
    const std::wstring thumbnail = clips.urlOf("thumb.jpg");
    const std::string feed = home.file("clip.xml");
    std::ofstream(feed) << "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\">"
                           "<channel><title>Clip</title><item><title>Clip</title><guid>clip</guid>"
                           "<media:content url=\""
                        << std::string(clip.begin(), clip.end())
                        << "\" type=\"video/mp4\" width=\"64\" height=\"48\"/><media:thumbnail url=\""
                        << std::string(thumbnail.begin(), thumbnail.end()) << "\"/></item></channel></rss>";
    // Once the wall has settled, Return opens the clip in the detail view,
    // which plays it.
    const std::string script = home.file("play.script");
    std::ofstream(script) << "wait-viewer\nsnapshot " << home.file("wall.png") << "\nkey Return\nwait-idle\n";
    const std::string snapshot = home.file("viewer.png");
    std::map<std::string, std::string> environment = onDisplay(home, display);
    // The sound library's own silent device: the clip's sound plays on any
    // machine.
    environment["SDL_AUDIODRIVER"] = "dummy";
    RunningProgram host(
        home.withErrorsToFile({kHost, "--launch-feed", feed, "--script", script, "--snapshot", snapshot}),
        environment);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(snapshotWritten(host, snapshot));
    EXPECT_TRUE(endsOnSigterm(host));
    std::stringstream said;
    said << std::ifstream(home.errorsFile()).rdbuf();
    EXPECT_EQ(said.str().find("without sound"), std::string::npos) << "the sound goes to the device: " << said.str();
}
