// test-labels: viewer-metadata
// The video controls line over a fake player: its layout chain, the time
// label and its room, seeks within the buffered part and at most one every
// 0.03 s while dragging, play at the end, the button by state, failure, and
// letting go of the player.
#include "ui/viewer/VideoControlsMetadataCell.h"

#include "support/ButtonImages.h"
#include "support/FakeMoviePlayer.h"
#include "support/WidgetHarness.h"
#include "ui/viewer/UIController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Each test sets fields on the fake player or makes it open, change state, end, fail or close, and
// then reads what the line made of it. The fixture's make() puts a new line bound to that player
// into the harness's tree, and open() gives the player its length before opening it. Input goes
// through window points, or straight to the line's own methods, and its effect is read from the
// seeks and volumes the fake recorded. Expected label widths are measured with the font at run
// time, so no width is written down as a number.
float labelWidth(const std::wstring& sample)
{
    return FtFont::get(0, 11, 0, FT_ENCODING_UNICODE)
        ->measureTextInRect(sample.data(), sample.data() + sample.size(), Rect(0.0f, 0.0f, 1000.0f, 1000.0f), 0)
        .x;
}

class VideoControlsMetadataCellTest : public ::testing::Test {
protected:
    VideoControlsMetadataCellTest()
    {
        UIController::instance();
        FakeMoviePlayer::all().clear();
        make(500.0f);
    }
    ~VideoControlsMetadataCellTest() override
    {
        cell.reset();
        // The volume lives in the shared controller and outlasts the fixture, so a test that moved
        // it would otherwise shift the next test's volume knob.
        UIController::instance()->setVideoVolume(1.0);
    }

    // A new line 23 pixels high standing at (0, 100) of the window.
    void make(float width)
    {
        // The old line lets go of the player before the new one binds it.
        cell.reset();
        cell.reset(new VideoControlsMetadataCell(boost::shared_ptr<ContentItem>(), &player));
        cell->position = Vec3(0.0f, 100.0f, 0.0f);
        cell->setBounds(0.0f, 0.0f, width, 23.0f);
        // The tree gets a plain pointer; the unique_ptr stays the owner.
        h.root.addChild(cell.get());
        h.frame();
    }
    // The player opens a video of that length, buffered that far.
    void open(double duration, double buffered = 1.0)
    {
        // Length and buffered share are in place before open() is called, so whoever reacts to the
        // opening can already read them.
        player.durationSeconds = duration;
        player.progress = buffered;
        player.open(64.0f, 48.0f);
        h.frame();
        h.frame();
    }
    // A window point over the seek track at that fraction of its width.
    Vec2 onSeekTrack(double fraction) const
    {
        // The track's rectangle is in the line's own coordinates. The line stands at x 0, so only
        // y needs the 100 added to become a window point.
        const Rect& t = cell->seekTrack();
        return Vec2(static_cast<float>(t.x + t.width * fraction), 100.0f + t.y + t.height * 0.5f);
    }
    // The inverse of onSeekTrack for x. It uses the full track width, without the 5-pixel ends
    // that the drawn knob keeps.
    double seekFraction(float windowX) const { return (windowX - cell->seekTrack().x) / cell->seekTrack().width; }
    // Both knobs are drawn from the same image part, so they are told apart only by number: 1 is
    // the volume knob alone, 2 means the position knob was drawn too.
    int knobsDrawn()
    {
        const BitmapSlice knob = getUiPart("vidplay.curpos");
        int count = 0;
        for (const DrawCall& call : h.window.callsOf(DrawCall::drawBitmap))
            count += std::memcmp(&call.texQuad, &knob.corners, sizeof knob.corners) == 0 ? 1 : 0;
        return count;
    }
    void drawFrame()
    {
        // Cleared first, so that the calls counted afterwards belong to this one frame.
        h.window.clearCalls();
        h.window.requestRedraw();
        h.frame();
    }

    // Members are destroyed in reverse order: the line, then the player it listens to, then the
    // harness whose tree held it.
    WidgetHarness h{1000, 400};
    FakeMoviePlayer player{L"http://127.0.0.1:1/v.mp4"};
    std::unique_ptr<VideoControlsMetadataCell> cell;
};

} // namespace

TEST_F(VideoControlsMetadataCellTest, TheChainRunsFromButtonToVolumeTrackAtEveryWidth)
{
    open(600.0);
    const float label = labelWidth(L"99:99 / 99:99");
    ASSERT_GT(label, 40.0f);
    // A tenth of 300 is 30, below the minimum, so 35 holds; a tenth of 826 is 82.6, cut to 82.
    const struct {
        float width;
        float volumeWidth; // max(35, width x 0.1), whole
    } cases[] = {{300.0f, 35.0f}, {826.0f, 82.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        cell->setBounds(0.0f, 0.0f, c.width, 23.0f);
        h.frame();
        // 5, button (26), 5, seek track, 5, label, 10, icon (16), 5,
        // volume track, 12; every piece on the line 6 pixels above the middle.
        EXPECT_EQ(5.0f, cell->playButton().position.x);
        EXPECT_EQ(-9.0f, cell->playButton().position.y) << "-6 + (23 - 28) / 2 = -8.5, away from zero";
        const Rect& volume = cell->volumeTrack();
        // The chain is worked out from the right end. At width 300 the volume track starts at 300
        // - 35 - 12 = 253 and the icon at 253 - 5 - 16 = 232; the seek track takes what is left.
        EXPECT_EQ(c.width - c.volumeWidth - 12.0f, volume.x);
        EXPECT_EQ(c.volumeWidth, volume.width);
        // -6 + (23 - 9) / 2 = 1, the same rule as for the button, here without a fraction to
        // round.
        EXPECT_EQ(1.0f, volume.y);
        EXPECT_EQ(9.0f, volume.height);
        EXPECT_EQ(volume.x - 5.0f - 16.0f, cell->soundRect().x);
        EXPECT_EQ(16.0f, cell->soundRect().width);
        EXPECT_EQ(std::round(cell->soundRect().x - 10.0f - label), cell->timeLabelRect().x);
        const Rect& seek = cell->seekTrack();
        EXPECT_EQ(36.0f, seek.x);
        EXPECT_EQ(cell->timeLabelRect().x - 5.0f, seek.x + seek.width);
        EXPECT_EQ(1.0f, seek.y);
        EXPECT_EQ(-1.0f, cell->positionKnobRect().y);
        EXPECT_EQ(13.0f, cell->positionKnobRect().width);
        // The volume knob stands at the player's volume.
        EXPECT_FLOAT_EQ(volume.x + volume.width - 5.0f - 6.5f, cell->volumeKnobRect().x);
    }
}

TEST_F(VideoControlsMetadataCellTest, TheLabelsRoomFollowsTheVideosLength)
{
    const struct {
        double duration;
        const wchar_t* sample; // null: no room
    } cases[] = {
        {9 * 60.0, L"9:99 / 9:99"},
        {95 * 60.0, L"99:99 / 99:99"},
        {999 * 60.0, L"999:99 / 999:99"},
        {1000 * 60.0, nullptr}, // keeps what was measured before: none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        // Marked as not open, so that each new line starts on an unopened player and sees it open
        // with the new length.
        player.open_ = false;
        // A length of 1000 minutes leaves the measured room as it was, so a line kept from the
        // 999-minute case would still have that room instead of 0.
        make(500.0f);
        open(c.duration);
        EXPECT_FLOAT_EQ(c.sample ? labelWidth(c.sample) : 0.0f, cell->timeLabelSize().x);
    }
}

TEST_F(VideoControlsMetadataCellTest, TheLabelShowsMinutesAndSecondsAndNothingBeforeTheDurationIsKnown)
{
    drawFrame();
    EXPECT_EQ(1, knobsDrawn()) << "only the volume knob";
    EXPECT_TRUE(h.window.callsOf(DrawCall::drawWholeBitmap).empty()) << "no time label";
    EXPECT_FALSE(cell->timeBitmap());

    // Position and playing state are set before opening, so the first label already reads 75 s as
    // 1:15.
    player.playing = true;
    player.positionSeconds = 75.0;
    open(600.0);
    EXPECT_EQ(L"1:15 / 10:00", cell->timeText());
    drawFrame();
    EXPECT_EQ(2, knobsDrawn());
    ASSERT_EQ(1u, h.window.callsOf(DrawCall::drawWholeBitmap).size());
    EXPECT_EQ(cell->timeBitmap().get(), h.window.callsOf(DrawCall::drawWholeBitmap)[0].bitmap);
    // Drawing run backwards: 6.5 leads from the knob's left edge to its middle, and the middle
    // travels over the track less 5 pixels at each end.
    EXPECT_FLOAT_EQ(75.0 / 600.0, (cell->positionKnobRect().x + 6.5f - 5.0f - cell->seekTrack().x) /
                                      (cell->seekTrack().width - 10.0f));

    player.positionSeconds = 125.4;
    h.frame();
    EXPECT_EQ(L"2:05 / 10:00", cell->timeText());
}

TEST_F(VideoControlsMetadataCellTest, SeeksStayWithinTheBufferedPart)
{
    open(100.0, 0.5);
    // Beyond the buffered half on purpose: 0.95 is cut to 0.5, which is 50 s of 100.
    const Vec2 end = onSeekTrack(0.95);
    h.click(end.x, end.y);
    ASSERT_EQ(1u, player.seeks.size());
    EXPECT_DOUBLE_EQ(50.0, player.seeks[0]);
    // A fraction below 0 is raised to 0 and still counts as a seek carried out.
    EXPECT_TRUE(cell->seekTo(-0.5, true));
    EXPECT_DOUBLE_EQ(0.0, player.seeks.back());
}

TEST_F(VideoControlsMetadataCellTest, DraggingSeeksAtMostEveryThirtyMillisecondsAndOnceMoreOnRelease)
{
    open(100.0);
    const Vec2 start = onSeekTrack(0.01);
    h.press(start.x, start.y);
    ASSERT_EQ(1u, player.seeks.size()) << "the press seeks and takes the knob";
    EXPECT_NEAR(seekFraction(start.x) * 100.0, player.seeks[0], 0.01);

    // Only 0.01 s after the press's seek, so neither move is sent. After the next step 0.04 s have
    // passed and 250 goes out; 200 is never sent, having been overtaken.
    h.clock.step(0.01);
    h.dragTo(150.0f, start.y);
    h.dragTo(200.0f, start.y);
    EXPECT_EQ(1u, player.seeks.size()) << "held back within 0.03 s";
    h.clock.step(0.03);
    h.dragTo(250.0f, start.y);
    ASSERT_EQ(2u, player.seeks.size());
    EXPECT_NEAR(seekFraction(250.0f) * 100.0, player.seeks[1], 0.01);
    // No time has passed since the seek at 250, so this one waits, and only the release can send
    // it.
    h.dragTo(300.0f, start.y);
    EXPECT_EQ(2u, player.seeks.size());
    h.release();
    ASSERT_EQ(3u, player.seeks.size()) << "the seek held back is sent on release";
    EXPECT_NEAR(seekFraction(300.0f) * 100.0, player.seeks[2], 0.01);
}

TEST_F(VideoControlsMetadataCellTest, TheVolumeTrackSetsThePlayerAndTheNextVideosVolume)
{
    open(100.0);
    const Rect& track = cell->volumeTrack();
    h.click(track.x + track.width * 0.25f, 100.0f + track.y + 4.0f);
    ASSERT_FALSE(player.volumes.empty());
    // The click's fraction of the full track width is the volume itself; the 5-pixel ends matter
    // only for where the knob is drawn.
    EXPECT_NEAR(0.25, player.volumes.back(), 1e-4);
    EXPECT_DOUBLE_EQ(player.volumes.back(), UIController::instance()->videoVolume());
    EXPECT_NEAR(track.x + 0.25f * (track.width - 10.0f) + 5.0f - 6.5f, cell->volumeKnobRect().x, 0.01f);
}

TEST_F(VideoControlsMetadataCellTest, TheButtonFollowsTheStateAndPlayAtTheEndStartsAgain)
{
    EXPECT_FALSE(cell->playButton().isEnabled()) << "disabled until the player opens";
    EXPECT_TRUE(showsImage(cell->playButton(), "vidplay.pause"));
    open(100.0);
    EXPECT_TRUE(cell->playButton().isEnabled());

    player.changeState(MoviePlayer::paused);
    EXPECT_TRUE(showsImage(cell->playButton(), "vidplay.play"));
    EXPECT_TRUE(cell->isPaused());
    // Seeking comes after paused here, so a button that took every state but paused for playing
    // would show the wrong image.
    player.changeState(MoviePlayer::seeking);
    EXPECT_TRUE(showsImage(cell->playButton(), "vidplay.play")) << "other states change nothing";
    player.changeState(MoviePlayer::playing);
    EXPECT_TRUE(showsImage(cell->playButton(), "vidplay.pause"));
    cell->playButton().performClick(true);
    EXPECT_FALSE(player.playing);

    // The end: paused at the duration; play starts again from 0.
    player.playing = true;
    player.end();
    EXPECT_FALSE(player.playing);
    EXPECT_DOUBLE_EQ(100.0, cell->playPosition());
    player.changeState(MoviePlayer::paused);
    h.frame();
    EXPECT_EQ(L"1:40 / 1:40", cell->timeText());
    // Emptied so that the one seek counted below can only be the click's.
    player.seeks.clear();
    cell->playButton().performClick(true);
    ASSERT_EQ(1u, player.seeks.size());
    EXPECT_DOUBLE_EQ(0.0, player.seeks[0]);
    EXPECT_TRUE(player.playing);

    // Paused in the middle, play goes on from there.
    player.changeState(MoviePlayer::paused);
    player.seeks.clear();
    // Puts the line's position at 50 s, away from both ends; the seek itself is then cleared from
    // the record.
    cell->seekTo(0.5, true);
    player.seeks.clear();
    // Set by hand, so that true at the end can only come from the click.
    player.playing = false;
    cell->playButton().performClick(true);
    EXPECT_TRUE(player.seeks.empty());
    EXPECT_TRUE(player.playing);
}

TEST_F(VideoControlsMetadataCellTest, AFailedPlayerLeavesTheTracksDrawnAndTakesNoInput)
{
    open(100.0);
    player.fail();
    EXPECT_TRUE(cell->hasFailed());
    EXPECT_FALSE(cell->playButton().isEnabled());
    const Vec2 p = onSeekTrack(0.5);
    h.click(p.x, p.y);
    EXPECT_TRUE(player.seeks.empty());
    // The fake now looks like a player running at 50 s. The line must ignore that after a failure
    // and draw no position knob, label or glow.
    player.positionSeconds = 50.0;
    player.playing = true;
    h.frame(0.6);
    drawFrame();
    EXPECT_EQ(1, knobsDrawn()) << "the volume knob only";
    EXPECT_TRUE(h.window.callsOf(DrawCall::drawWholeBitmap).empty());
    EXPECT_EQ(0.0f, cell->glowAlpha());
}

TEST_F(VideoControlsMetadataCellTest, TheLineForgetsAClosedPlayerAndLeavesABoundOneWhenDeleted)
{
    open(100.0);
    EXPECT_EQ(cell.get(), player.secondListener);
    // Deleted while bound (its slot refilled): it stops listening first.
    cell.reset();
    EXPECT_EQ(nullptr, player.secondListener);

    make(500.0f);
    open(100.0);
    // Here the player goes first: closing makes the line drop its pointer, and the calls below
    // must each cope with having none.
    player.close();
    EXPECT_EQ(nullptr, cell->player());
    h.frame();
    LayerEvent press;
    EXPECT_FALSE(cell->mouseDown(press));
    cell->onPlayClicked();
    EXPECT_FALSE(cell->seekTo(0.5, true));
}
