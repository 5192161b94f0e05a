// test-labels: viewer-metadata
// The metadata panel drawn by the software back end: a text line over a
// video line whose player has opened a 10-minute video, paused at 1:15 with
// 60 % buffered.
#include "ui/viewer/MetadataLayout.h"

#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "render/ProbeLayer.h"
#include "support/FakeMoviePlayer.h"
#include "support/GoldenImage.h"
#include "support/PinnedFonts.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"
#include "support/TestClock.h"
#include "ui/viewer/DefaultMetadataCell.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/VideoControlsMetadataCell.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Draws the metadata panel into a software window and compares the frame buffer with a stored
// picture. One content item feeds both lines, the lower one also following a fake player. The
// clock is stepped until the panel has settled, its height set to the content height after each
// frame; then the player is paused and one last frame is compared. The objects that draw live in
// an inner block, inside the lifetime of the queue and the clock.
const int kWidth = 540;
const int kHeight = 140;

} // namespace

TEST(MetadataLayoutGoldenTest, ATextLineOverAVideoLine)
{
    ManualThreadQueue queue;
    TestClock clock(1.0e9);
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    usePinnedFonts();
    UIController::instance();
    {
        test::SoftwareWindow window(kWidth, kHeight);
        std::vector<std::string> log;
        ProbeLayer root("root", &log, 0, 0, kWidth, kHeight);
        coverWindowInPixels(root, kWidth, kHeight);
        root.onDraw = [](Window* w) { w->clear(0.15f, 0.15f, 0.2f, 1.0f); };
        // The player outlives the panel, whose video line lets go of it.
        FakeMoviePlayer player(L"http://127.0.0.1:1/harbour.mp4");
        FakeMoviePlayer::all().clear();
        MetadataLayout panel;
        // Anchored at its bottom left corner, the panel grows upwards from y 130 as its height
        // changes. From x 20, a width of 500 leaves 20 pixels on either side of the 540.
        panel.anchor = Vec2(0.0f, 1.0f);
        panel.position = Vec3(20.0f, 130.0f, 0.0f);
        panel.setBounds(0.0f, 0.0f, 500.0f, 0.0f);
        root.addChild(&panel);
        window.setRootLayer(&root);

        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>());
        item->setInt(L"contentType", 2);
        item->setString(L"title", L"Harbour at dusk");
        item->setString(L"description",
                        L"Boats come in&nbsp;as the lights go on<br>along the quay, filmed from the old "
                        L"<i>lighthouse</i> on a calm evening late in the summer.");
        panel.setUpperCell(boost::make_shared<DefaultMetadataCell>(item));
        panel.setLowerCell(boost::make_shared<VideoControlsMetadataCell>(item, &player));
        // 75 of 600 seconds is 0.125, so the position lies well inside the 0.6 already buffered.
        player.durationSeconds = 600.0;
        player.positionSeconds = 75.0;
        player.progress = 0.6;
        player.playing = true;
        player.open(64.0f, 48.0f);
        // 40 steps of 0.05 s make 2 s of test time. The height starts at 0, so it has to follow
        // the content from frame to frame.
        for (int i = 0; i < 40; ++i) {
            clock.step(0.05);
            window.renderFrame();
            panel.setBounds(0.0f, 0.0f, 500.0f, panel.contentHeight());
            queue.runUntilIdle();
        }
        player.playing = false;
        player.changeState(MoviePlayer::paused);
        // The clock stands still from here on, so the frame that shows the paused state is
        // requested.
        window.requestRedraw();
        window.renderFrame();
        ASSERT_TRUE(window.frameBuffer);
        EXPECT_TRUE(matchesGolden(*window.frameBuffer, "ui/metadata-panel.png"));
        // The cells are dropped while the player they refer to is still alive.
        panel.clear();
        window.setRootLayer(nullptr);
    }
    // Runs what the teardown above may have posted, while the queue still exists.
    queue.runUntilIdle();
}
