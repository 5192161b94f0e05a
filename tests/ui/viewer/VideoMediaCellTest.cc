// test-labels: viewer-wall
#include "ui/viewer/VideoMediaCell.h"

#include "support/FakeMoviePlayer.h"
#include "support/PlatformTesting.h"
#include "support/MediaListenerLog.h"
#include "support/RecordingWindow.h"
#include "ui/viewer/UIController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Each cell built with a first address gets a fake player, which the test reaches through
// players.last() and drives by opening it, failing it or handing it pictures. Results are read
// from the cell's state, a listener log and the calls a recording window kept. A picture travels
// in two steps: update() takes it as pending and provides a bitmap of the video's size, and draw()
// copies it into that bitmap and shows it.
class VideoMediaCellTest : public ::testing::Test {
protected:
    // The volume belongs to the shared controller, not to the fixture, so it is put back for the
    // tests that follow.
    void TearDown() override { UIController::instance()->setVideoVolume(1.0); }

    // The viewer the volume lives in posts here rather than to a thread of its own.
    ManualThreadQueue queue;
    FakeMoviePlayer::Install players;
    TestClock clock{1.0e9};
};

} // namespace

TEST_F(VideoMediaCellTest, PlaysTheFirstUrlAtTheChosenVolume)
{
    // Set before the cell is built, because the player must have the volume from the start, before
    // anything plays.
    UIController::instance()->setVideoVolume(0.4);
    {
        VideoMediaCell cell({L"http://127.0.0.1/a.flv", L"http://127.0.0.1/b.flv"});
        FakeMoviePlayer* player = players.last();
        ASSERT_TRUE(player);
        EXPECT_EQ(L"http://127.0.0.1/a.flv", player->url);
        EXPECT_EQ(&cell, player->listener);
        EXPECT_DOUBLE_EQ(0.4, player->volumeLevel);
        EXPECT_FALSE(player->playing);
        EXPECT_EQ(MediaCell::video, cell.mediaKind());
        EXPECT_EQ(MediaCell::loading, cell.loadState());
        EXPECT_FLOAT_EQ(-1.0f, cell.loadProgress());

        // Moves the time away from that of construction, so playStartTime can only match if play()
        // recorded it.
        clock.step(2.0);
        cell.play();
        EXPECT_TRUE(player->playing);
        EXPECT_DOUBLE_EQ(clock.now(), cell.playStartTime);
        EXPECT_FALSE(player->closed);
    }
    // The fake can still be read after its cell is gone, which shows that destroying the cell
    // closed the player.
    EXPECT_TRUE(players.last()->closed);
}

TEST_F(VideoMediaCellTest, NoPlayerWithoutAFirstUrl)
{
    // Two cases: an empty list, and an empty first entry with a usable second one. The second
    // entry is not tried, so neither case makes a player.
    for (const std::vector<std::wstring>& urls :
         {std::vector<std::wstring>{}, std::vector<std::wstring>{L"", L"http://127.0.0.1/b.flv"}}) {
        VideoMediaCell cell(urls);
        EXPECT_FALSE(cell.player);
        // Must do nothing without a player: the cell stays loading and does not turn to failed.
        cell.play();
        EXPECT_EQ(MediaCell::loading, cell.loadState());
        EXPECT_FLOAT_EQ(0.0f, cell.contentSize().x);
    }
    EXPECT_EQ(0u, players.count());
}

TEST_F(VideoMediaCellTest, OpenedStreamIsReadyWithItsSize)
{
    VideoMediaCell cell({L"http://127.0.0.1/a.flv"});
    MediaListenerLog log;
    cell.listener = &log;
    EXPECT_FLOAT_EQ(0.0f, cell.contentSize().x);
    players.last()->open(320, 240);
    EXPECT_EQ(MediaCell::ready, cell.loadState());
    EXPECT_EQ((std::vector<std::string>{"state 1"}), log.calls);
    EXPECT_FLOAT_EQ(320.0f, cell.contentSize().x);
    EXPECT_FLOAT_EQ(240.0f, cell.contentSize().y);
}

TEST_F(VideoMediaCellTest, AnOpenVideoOfUnknownSizeIsAHundredSquare)
{
    VideoMediaCell cell({L"http://127.0.0.1/a.mp3"});
    // The stream is open but reports 0 x 0. The cell gives 100 x 100 instead, so that an open
    // video does not have an empty size.
    players.last()->open(0, 0);
    EXPECT_FLOAT_EQ(100.0f, cell.contentSize().x);
    EXPECT_FLOAT_EQ(100.0f, cell.contentSize().y);
}

TEST_F(VideoMediaCellTest, AFailedPlayerFailsTheCellWithOrWithoutAListener)
{
    {
        // No listener is set in this block, so the failure must reach the cell's state without one
        // to call.
        VideoMediaCell cell({L"http://127.0.0.1/a.flv"});
        players.last()->fail();
        EXPECT_EQ(MediaCell::failed, cell.loadState());
    }
    VideoMediaCell cell({L"http://127.0.0.1/b.flv"});
    MediaListenerLog log;
    cell.listener = &log;
    players.last()->fail();
    EXPECT_EQ(MediaCell::failed, cell.loadState());
    // The new state is reported before the end. A failed video also reports finished, as one that
    // played through does.
    EXPECT_EQ((std::vector<std::string>{"state 2", "finished 1"}), log.calls);
}

TEST_F(VideoMediaCellTest, TheEndOfTheStreamAdvancesASlideshow)
{
    VideoMediaCell cell({L"http://127.0.0.1/a.flv"});
    MediaListenerLog log;
    cell.listener = &log;
    // Calls the cell as the player's listener directly, so the end is reported without any picture
    // or opening before it.
    players.last()->listener->playbackEnded(players.last());
    EXPECT_EQ((std::vector<std::string>{"finished 1"}), log.calls);
}

TEST_F(VideoMediaCellTest, ADarkBoxBeforeTheFirstPicture)
{
    RecordingWindow window(200, 100);
    VideoMediaCell cell({L"http://127.0.0.1/a.flv"});
    cell.setBounds(0, 0, 64, 48);
    window.clearCalls();
    cell.draw(&window);
    EXPECT_EQ("setColor loadMatrix drawQuad", window.sequence());
    EXPECT_EQ("setColor 0.1 0.1 0.1 1", window.calls[0].describe());
    // The quad's corners are those of the 64 x 48 bounds: the box fills the whole cell although
    // the video's size is not known yet.
    EXPECT_EQ("drawQuad quad (0,48,0) (64,48,0) (64,0,0) (0,0,0)", window.calls[2].describe());
}

TEST_F(VideoMediaCellTest, PicturesAreTakenInUpdateAndCopiedWhenDrawn)
{
    RecordingWindow window(200, 100);
    Layer root;
    window.setRootLayer(&root);
    VideoMediaCell cell({L"http://127.0.0.1/a.flv"});
    root.addChild(&cell);
    cell.setBounds(0, 0, 64, 48);
    FakeMoviePlayer* player = players.last();
    player->open(4, 2);
    cell.play();

    cell.update(&window);
    EXPECT_FALSE(cell.frameBitmap); // no picture yet
    EXPECT_FALSE(cell.frameSeen);

    player->deliverFrame(0xFF102030u);
    // Cleared by hand, so that finding it set below proves that update() asked for the redraw when
    // it took the picture.
    window.flagsForTesting() &= ~Window::redrawRequested;
    cell.update(&window);
    ASSERT_TRUE(cell.frameBitmap);
    EXPECT_EQ(4.0f, cell.frameBitmap->width());
    EXPECT_EQ(2.0f, cell.frameBitmap->height());
    EXPECT_TRUE(cell.pendingFrame);
    EXPECT_TRUE(cell.frameSeen);
    EXPECT_TRUE(window.flags() & Window::redrawRequested);
    EXPECT_EQ(0u, cell.frameBitmap->pixels()[0]); // copied only when drawn

    // A newer picture replaces one never drawn.
    player->deliverFrame(0xFF405060u);
    cell.update(&window);
    window.clearCalls();
    cell.draw(&window);
    EXPECT_FALSE(cell.pendingFrame);
    const Bitmap& bitmap = *cell.frameBitmap;
    EXPECT_EQ(0xFF405060u, bitmap.pixels()[0]);
    // The last pixel of the 4 x 2 picture, row 1 and column 3, so the copy must have covered both
    // rows.
    EXPECT_EQ(0xFF405060u, bitmap.pixels()[bitmap.stride() + 3]);
    ASSERT_EQ(1u, window.callsOf(DrawCall::drawWholeBitmap).size());
    EXPECT_EQ(cell.frameBitmap.get(), window.callsOf(DrawCall::drawWholeBitmap)[0].bitmap);
    EXPECT_EQ(cell.frameBitmap, cell.bitmap());
    window.setRootLayer(nullptr);
}

TEST_F(VideoMediaCellTest, ANewVideoSizeRemakesTheBitmapBeforeAnyCopy)
{
    RecordingWindow window(200, 100);
    VideoMediaCell cell({L"http://127.0.0.1/a.flv"});
    FakeMoviePlayer* player = players.last();
    player->open(4, 2);
    player->deliverFrame(0xFF102030u);
    cell.update(&window);
    cell.draw(&window);
    const Bitmap* first = cell.frameBitmap.get();

    // The stream changes size: a picture of the new size goes into a new
    // bitmap of that size.
    player->size = Vec2(8, 6);
    player->deliverFrame(0xFF405060u);
    cell.update(&window);
    ASSERT_NE(first, cell.frameBitmap.get());
    EXPECT_EQ(8.0f, cell.frameBitmap->width());
    EXPECT_EQ(6.0f, cell.frameBitmap->height());
    cell.draw(&window);
    // Row 5, column 7: the last pixel of the 8 x 6 picture.
    EXPECT_EQ(0xFF405060u, cell.frameBitmap->pixels()[cell.frameBitmap->stride() * 5 + 7]);

    // The size changes between taking a picture and drawing it: nothing is
    // copied until bitmap and video agree again.
    player->deliverFrame(0xFF708090u);
    cell.update(&window);
    // The bitmap is still 8 x 6 while the video now says 16 x 12. draw() must keep the picture
    // pending and leave the old pixels, since a copy at the new size would not fit the bitmap.
    player->size = Vec2(16, 12);
    cell.draw(&window);
    EXPECT_TRUE(cell.pendingFrame);
    EXPECT_EQ(0xFF405060u, cell.frameBitmap->pixels()[0]);
}
