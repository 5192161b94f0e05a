// test-labels: viewer-wall
#include "ui/viewer/MiniProgressBar.h"

#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "render/BitmapManager.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::RecordingWindow;

namespace {

// Checks the rectangles MiniProgressBar draws: three for the track, then three more for the fill
// once it is wider than its two end caps together. Each call of drawn() paints the shared bar into
// a fresh recording window and turns the recorded quads back into rectangles in drawing order.
// Expected sizes come from the installed cap images, so the suite's setup names their folder
// before a test asks for a part.
class MiniProgressBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    }
    void TearDown() override { queue.runUntilIdle(); }

    // The rectangles drawn for a bar at (10, 20), 100 wide.
    std::vector<Rect> drawn(float progress)
    {
        RecordingWindow window(200, 100);
        window.clearCalls();
        // The rectangle has no height: the pieces take theirs from the images.
        MiniProgressBar::instance()->draw(&window, Rect(10, 20, 100, 0), progress);
        std::vector<Rect> rects;
        for (const DrawCall& call : window.callsOf(DrawCall::drawBitmap))
            rects.push_back(test::rectOfQuad(call.quad));
        return rects;
    }

    ManualThreadQueue queue;
};

void expectRect(const Rect& actual, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.width, w);
    EXPECT_FLOAT_EQ(actual.height, h);
}

} // namespace

TEST_F(MiniProgressBarTest, TrackAloneUntilTheFillIsWiderThanBothCaps)
{
    const BitmapSlice l = getUiPart("pb.mini.l");
    const BitmapSlice r = getUiPart("pb.mini.r");
    ASSERT_TRUE(l.bitmap && r.bitmap);
    // The bar is 100 wide, so a progress of caps / 100 gives a fill exactly as wide as the two
    // caps, the largest that stays undrawn.
    const float caps = l.width + r.width;
    // Fills of 0 and of exactly the two caps show the track only.
    for (float progress : {0.0f, caps / 100.0f}) {
        const std::vector<Rect> rects = drawn(progress);
        ASSERT_EQ(3u, rects.size()) << progress;
        expectRect(rects[0], 10, 20, l.width, l.height);
        expectRect(rects[1], 10 + l.width, 20, 100 - caps, l.height);
        expectRect(rects[2], 110 - r.width, 20, r.width, r.height);
    }
}

TEST_F(MiniProgressBarTest, FilledPartEndsAtTheProgress)
{
    const BitmapSlice l = getUiPart("pb.mini.l");
    const BitmapSlice r = getUiPart("pb.mini.r");
    const std::vector<Rect> rects = drawn(0.4f);
    ASSERT_EQ(6u, rects.size());
    // Entries 0 to 2 are the track. A progress of 0.4 fills 40 of the 100 units, so the fill runs
    // from x 10 to x 50 and its right cap starts at 50 - r.width.
    expectRect(rects[3], 10, 20, l.width, l.height);
    expectRect(rects[4], 10 + l.width, 20, 40 - l.width - r.width, l.height);
    expectRect(rects[5], 50 - r.width, 20, r.width, r.height);
}
