// test-labels: viewer-wall threads
#include "ui/viewer/ImageLoaderMediaCell.h"
#include "ui/viewer/ImageMediaCell.h"

#include "support/BitmapLoaderFixture.h"
#include "support/LowSpeedWindow.h"
#include "support/MediaListenerLog.h"
#include "support/RecordingWindow.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Answers held back wait for the test's release, however busy the machine.
const bool lowSpeedWindowSet = test::setLowSpeedWindow(test::kLongerThanAnyTest);

// Checks the media cells that show a picture, one built from a bitmap and one that tries a list of
// addresses in turn, against a local image server. Each test builds a cell, attaches a listener
// log where notifications matter, and runs the queue until the cell leaves its loading state. The
// final state, the size and the exact order of listener calls are then compared.
class ImageMediaCellTest : public BitmapLoaderFixture {
protected:
    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        server.serve("/wide.png", encodePng(8, 4, std::vector<Rgba>(32, Rgba{})), "image/png");
        // The answer arrives as a PNG but holds a single byte, so the failure comes from decoding
        // and not from a missing file.
        server.serve("/broken.png", std::vector<uint8_t>{'x'}, "image/png");
    }

    bool settle(MediaCell& cell)
    {
        // Ready and failed both count as settled, so callers still have to check which of the two
        // it was.
        return runQueueUntil(queue, [&] { return cell.loadState() != MediaCell::loading; });
    }
};

} // namespace

TEST_F(ImageMediaCellTest, ALoadedBitmapIsReadyAtOnceWithoutNotification)
{
    BitmapRef bitmap = Bitmap::create(30, 20);
    ImageMediaCell cell(bitmap);
    MediaListenerLog log;
    cell.listener = &log;
    EXPECT_EQ(MediaCell::image, cell.mediaKind());
    EXPECT_EQ(MediaCell::ready, cell.loadState());
    EXPECT_FLOAT_EQ(30.0f, cell.contentSize().x);
    EXPECT_FLOAT_EQ(20.0f, cell.contentSize().y);
    EXPECT_EQ(bitmap, cell.bitmap());
    EXPECT_EQ(0.0f, cell.anchor.x);
    EXPECT_EQ(0.0f, cell.anchor.y);
    // Emptying the queue first shows that no notification was merely posted for later.
    queue.runUntilIdle();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(ImageMediaCellTest, ABitmapStillLoadingNotifiesWhenItEnds)
{
    struct Case {
        const char* path;
        int state;
        std::vector<std::string> calls;
    } cases[] = {
        {"/wide.png", MediaCell::ready, {"state 1", "finished 0"}},
        {"/broken.png", MediaCell::failed, {"state 2", "finished 1"}},
    };
    for (const Case& c : cases) {
        // The answer is held until the listener is attached and the loading state has been seen.
        // Otherwise a fast load could end first and the log would miss its calls.
        server.hold(c.path);
        ImageMediaCell cell(Bitmap::load(server.url(c.path)));
        MediaListenerLog log;
        cell.listener = &log;
        EXPECT_EQ(MediaCell::loading, cell.loadState());
        server.release(c.path);
        ASSERT_TRUE(settle(cell)) << c.path;
        EXPECT_EQ(c.state, cell.loadState()) << c.path;
        EXPECT_EQ(c.calls, log.calls) << c.path;
    }
}

TEST_F(ImageMediaCellTest, DrawsItsBitmapOverItsBounds)
{
    RecordingWindow window(200, 100);
    BitmapRef bitmap = Bitmap::create(4, 4);
    ImageMediaCell cell(bitmap);
    cell.setBounds(0, 0, 40, 30);
    // Drops whatever was recorded before, so the single call counted below comes from this draw.
    window.clearCalls();
    cell.draw(&window);
    const std::vector<DrawCall> calls = window.callsOf(DrawCall::drawWholeBitmap);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(bitmap.get(), calls[0].bitmap);
    // The bitmap is 4 by 4, so a corner at 40, 30 shows that it is stretched to the bounds.
    EXPECT_FLOAT_EQ(40.0f, calls[0].quad.corners[1].x);
    EXPECT_FLOAT_EQ(30.0f, calls[0].quad.corners[1].y);
}

TEST_F(ImageMediaCellTest, ALoaderCellWithoutCandidatesFailsAtOnce)
{
    ImageLoaderMediaCell cell({});
    // The queue has not run, so the failure is already set by the constructor.
    EXPECT_EQ(MediaCell::failed, cell.loadState());
    EXPECT_FLOAT_EQ(0.0f, cell.contentSize().x);
    EXPECT_FLOAT_EQ(0.0f, cell.contentSize().y);
    EXPECT_FALSE(cell.bitmap());
}

TEST_F(ImageMediaCellTest, ALoaderCellTakesTheFirstCandidateThatLoads)
{
    RecordingWindow window(200, 100);
    Layer2D root;
    window.setRootLayer(&root);
    ImageLoaderMediaCell cell({server.url("/broken.png"), server.url("/wide.png")});
    root.addChild(&cell);
    MediaListenerLog log;
    cell.listener = &log;
    EXPECT_EQ(MediaCell::loading, cell.loadState());
    EXPECT_FLOAT_EQ(0.0f, cell.contentSize().x);
    // Cleared so that the flag found at the end must have been raised by the load.
    window.flagsForTesting() &= ~Window::redrawRequested;
    ASSERT_TRUE(settle(cell));
    EXPECT_EQ(MediaCell::ready, cell.loadState());
    // The broken first candidate leaves no trace here: the listener hears only the final outcome.
    EXPECT_EQ((std::vector<std::string>{"state 1", "finished 0"}), log.calls);
    EXPECT_FLOAT_EQ(8.0f, cell.contentSize().x);
    EXPECT_FLOAT_EQ(4.0f, cell.contentSize().y);
    EXPECT_FLOAT_EQ(1.0f, cell.loadProgress());
    EXPECT_TRUE(window.flags() & Window::redrawRequested);
    // The root is destroyed before the window, which was declared first, so the window must let go
    // of it here.
    window.setRootLayer(nullptr);
}

TEST_F(ImageMediaCellTest, ALoaderCellWhoseCandidatesAllFailAdvancesAtOnce)
{
    ImageLoaderMediaCell cell({server.url("/broken.png")});
    MediaListenerLog log;
    cell.listener = &log;
    ASSERT_TRUE(settle(cell));
    EXPECT_EQ(MediaCell::failed, cell.loadState());
    // These are the same calls as for a single bitmap that fails to load.
    EXPECT_EQ((std::vector<std::string>{"state 2", "finished 1"}), log.calls);
}
