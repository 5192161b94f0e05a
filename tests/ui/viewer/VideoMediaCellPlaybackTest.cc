// test-labels: media-video threads
// A video cell with the real player, drawn by the software back end.
#include "ui/viewer/VideoMediaCell.h"

#include "core/utils/ConfigManager.h"
#include "platform/ie/CXmlDomDocument.h"
#include "platform/shim/raster/FrameBuffer.h"
#include "platform/win/WindowPixo.h"
#include "render/MoviePlayerAVC.h"
#include "render/ProbeLayer.h"
#include "support/MediaListenerLog.h"
#include "support/PlatformTesting.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"
#include "support/TestClips.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace tesvara;

namespace {

// A real player decodes a served clip, and the cell's output is judged by pixels read from a 64 x
// 48 software window. A probe layer as the window's root clears, updates and draws the cell in
// each frame. The loop runs the queue, waits for the decoder, steps the test clock and renders,
// until the cell reports its end or 20 s of real time pass. The configuration with null sound
// output is applied before the player is made and replaced only after the players are gone.
void applyConfig(const std::string& text)
{
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end())));
}

// Grey means three equal channels; the top byte is ignored. A box colour of 0.1 comes to about
// 0x1A, well below the limit of 0x30.
bool isDarkGrey(uint32_t pixel)
{
    const unsigned blue = pixel & 0xFF;
    const unsigned green = (pixel >> 8) & 0xFF;
    const unsigned red = (pixel >> 16) & 0xFF;
    return red == green && green == blue && red < 0x30;
}

} // namespace

TEST(VideoMediaCellPlaybackTest, ShowsTheDarkBoxThenThePicturesAcrossASizeChange)
{
    initAvLibraries();
    applyConfig("<Tesvara><Sound><Output>null</Output></Sound></Tesvara>");
    // Declared outside the block so that it outlives the cell and can still run what the closing
    // player leaves behind.
    ManualThreadQueue queue;
    test::TestClock clock;
    test::ClipServer clips;
    {
        test::SoftwareWindow window(64, 48);
        std::vector<std::string> log;
        test::ProbeLayer root("root", &log, 0, 0, 64, 48);
        test::coverWindowInPixels(root, 64, 48);

        VideoMediaCell cell({clips.url("sizes.ts")});
        ASSERT_NE(nullptr, cell.player);
        test::MediaListenerLog cellLog;
        cell.listener = &cellLog;
        cell.bounds = Rect(0, 0, 64, 48);
        root.onDraw = [&cell](Window* w) {
            w->clear(0.0f, 0.0f, 0.0f, 1.0f);
            cell.update(w);
            cell.draw(w);
        };
        window.setRootLayer(&root);

        window.requestRedraw();
        window.renderFrame();
        EXPECT_TRUE(isDarkGrey(window.frameBuffer->pixel(32, 24)));

        cell.play();
        std::set<uint32_t> shown;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline
               && std::find(cellLog.calls.begin(), cellLog.calls.end(), "finished 1") == cellLog.calls.end()) {
            queue.runPending();
            // The clock moves only once the decoder has caught up, however
            // late the machine serves its thread.
            if (!test::waitUntil([&] {
                    // The cast holds because this test installs no fake, so the cell makes the
                    // real player.
                    return static_cast<MoviePlayerAVC*>(cell.player)->pictureDecoderIdleForTesting();
                }))
                break;
            clock.step(0.02);
            window.requestRedraw();
            window.renderFrame();
            // Sampled only once a bitmap exists, so the dark box does not count as one of the
            // pictures. The set keeps each colour once.
            if (cell.frameBitmap)
                shown.insert(window.frameBuffer->pixel(5, 40));
            queue.waitForJobs(0.002);
        }
        // The draw callback refers to the cell, which is destroyed before the root and the window,
        // so the window lets go of the root first.
        window.setRootLayer(nullptr);
        EXPECT_NE(cellLog.calls.end(), std::find(cellLog.calls.begin(), cellLog.calls.end(), "finished 1"));
        EXPECT_TRUE(cell.frameBitmap);
        if (cell.frameBitmap) {
                // Every picture, the larger ones too, is shown at the size found
            // at open.
            EXPECT_EQ(64.0f, cell.frameBitmap->width());
            EXPECT_EQ(48.0f, cell.frameBitmap->height());
        }
        // The test pattern's pictures differ from one another.
        EXPECT_GE(shown.size(), 3u);
    }
    // Players may live on after their cell, so the queue runs until none is left.
    EXPECT_TRUE(test::runQueueUntil(queue, [] { return MoviePlayerAVC::livePlayersForTesting() == 0; }));
    for (int i = 0; i < 5; ++i) {
        queue.waitForJobs(0.02);
        queue.runUntilIdle();
    }
    applyConfig("<Tesvara/>");
}
