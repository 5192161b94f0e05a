// test-labels: viewer-metadata threads
// The video controls line over the real player of a video cell, playing a
// 2-second clip made by ffmpeg and served from loopback: the time label, the
// volume handed to the next video, and the line left without a player when
// the cell closes it.
#include "ui/viewer/VideoControlsMetadataCell.h"

#include "core/utils/ConfigManager.h"
#include "platform/ie/CXmlDomDocument.h"
#include "render/MoviePlayerAVC.h"
#include "support/TestClips.h"
#include "support/WidgetHarness.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/VideoMediaCell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

void applyConfig(const std::string& text)
{
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end())));
}

} // namespace

TEST(VideoControlsPlaybackTest, TheLabelCountsTheClipAndTheLineOutlivesItsPlayer)
{
    initAvLibraries();
    applyConfig("<Tesvara><Sound><Output>null</Output></Sound></Tesvara>");
    ClipServer clips;
    {
        WidgetHarness h(600, 100);
        UIController* controller = UIController::instance();
        controller->setVideoVolume(1.0);
        std::unique_ptr<VideoMediaCell> cell(new VideoMediaCell({clips.url("big.mp4")}));
        ASSERT_TRUE(cell->player);
        VideoControlsMetadataCell line(boost::shared_ptr<ContentItem>(), cell->player);
        line.position = Vec3(0.0f, 50.0f, 0.0f);
        line.setBounds(0.0f, 0.0f, 600.0f, 23.0f);
        h.root.addChild(&line);

        cell->play();
        std::set<std::wstring> labels;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && !labels.count(L"0:02 / 0:02")) {
            h.queue.runPending();
            cell->update(&h.window);
            h.frame(0.02);
            if (!line.timeText().empty())
                labels.insert(line.timeText());
            h.queue.waitForJobs(0.002);
        }
        EXPECT_TRUE(labels.count(L"0:00 / 0:02"));
        EXPECT_TRUE(labels.count(L"0:01 / 0:02")) << "the label advances";
        EXPECT_TRUE(labels.count(L"0:02 / 0:02"));
        EXPECT_TRUE(line.playButton().isEnabled());
        EXPECT_GT(line.timeLabelSize().x, 0.0f);

        // The volume chosen on the line is the next video's.
        line.setVolume(0.3);
        EXPECT_NEAR(0.3f, cell->player->volume(), 1e-6f);
        {
            VideoMediaCell next({clips.url("big.mp4")});
            ASSERT_TRUE(next.player);
            EXPECT_NEAR(0.3f, next.player->volume(), 1e-6f);
        }

        // The cell closes its player, which tells the line before it goes.
        cell.reset();
        EXPECT_EQ(nullptr, line.player());
        // The line goes on drawing and taking input without it.
        h.window.requestRedraw();
        h.frame(0.02);
        h.frame(0.02);
        line.onPlayClicked();
        EXPECT_FALSE(line.seekTo(0.5, true));
        line.removeFromParent();
        EXPECT_TRUE(runQueueUntil(h.queue, [] { return MoviePlayerAVC::livePlayersForTesting() == 0; }));
        for (int i = 0; i < 5; ++i) {
            h.queue.waitForJobs(0.02);
            h.queue.runUntilIdle();
        }
        controller->setVideoVolume(1.0);
    }
    applyConfig("<Tesvara/>");
}
