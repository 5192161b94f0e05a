// test-labels: viewer-wall
#include "ui/widgets/SliceFrame.h"

#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "render/ImageGenerator.h"
#include "render/Screen.h"
#include "render/ProbeLayer.h"
#include "support/GoldenImage.h"
#include "support/RecordingWindow.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::RecordingWindow;

namespace {

// Compares the drawn pieces with the expected ones in drawing order. The size check protects the
// indexing below, but a failed ASSERT leaves only this helper and the calling test goes on.
void expectRects(const std::vector<DrawCall>& calls, const std::vector<Rect>& expected)
{
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Rect r = test::rectOfQuad(calls[i].quad);
        EXPECT_FLOAT_EQ(r.x, expected[i].x) << "piece " << i;
        EXPECT_FLOAT_EQ(r.y, expected[i].y) << "piece " << i;
        EXPECT_FLOAT_EQ(r.width, expected[i].width) << "piece " << i;
        EXPECT_FLOAT_EQ(r.height, expected[i].height) << "piece " << i;
        EXPECT_EQ(calls[i].quad.corners[0].z, 0.0f);
    }
}

// The bitmap manager is a shared instance, so its folder is set once for the suite. The queue is
// new for each test and is emptied in TearDown, while the fixture's members still exist.
class SliceFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    }
    void TearDown() override { queue.runUntilIdle(); }

    ManualThreadQueue queue;
};

} // namespace

TEST(RectAspectFit, FitsAndCentres)
{
    // The scale is the smaller of 80 / iw and 60 / ih. For 200x100 that is 0.4, giving 80x40 with
    // (60 - 40) / 2 = 10 above; for 50x100 it is 0.6, giving 30x60 with 25 at the left. A zero
    // side stays zero and is centred, without a division spoiling the result.
    struct Case {
        float iw, ih;
        Rect expected;
    } cases[] = {
        {200, 100, Rect(0, 10, 80, 40)},
        {50, 100, Rect(25, 0, 30, 60)},
        {80, 60, Rect(0, 0, 80, 60)},
        {8, 6, Rect(0, 0, 80, 60)}, // small images are scaled up
        {0, 0, Rect(40, 30, 0, 0)},
        {0, 10, Rect(40, 0, 0, 60)},
    };
    for (const Case& c : cases) {
        const Rect r = Rect::aspectFit(Rect(0, 0, 80, 60), c.iw, c.ih);
        EXPECT_NEAR(r.x, c.expected.x, 1e-4) << c.iw << "x" << c.ih;
        EXPECT_NEAR(r.y, c.expected.y, 1e-4) << c.iw << "x" << c.ih;
        EXPECT_NEAR(r.width, c.expected.width, 1e-4) << c.iw << "x" << c.ih;
        EXPECT_NEAR(r.height, c.expected.height, 1e-4) << c.iw << "x" << c.ih;
    }
    // The box's own origin is added to the centring: 200 + 10 = 210.
    const Rect moved = Rect::aspectFit(Rect(100, 200, 80, 60), 200, 100);
    EXPECT_FLOAT_EQ(moved.x, 100);
    EXPECT_FLOAT_EQ(moved.y, 210);
}

TEST_F(SliceFrameTest, SelectionSnapsToWholePixelsAndJoinsItsPieces)
{
    // Both rectangles snap to the same pixels: left 11, right 108, top 21, bottom 99.
    const Rect rects[] = {Rect(10.7f, 20.2f, 100, 80), Rect(10.0f, 20.9f, 100.4f, 80)};
    for (const Rect& rect : rects) {
        RecordingWindow window(200, 150);
        window.setColor(0.2f, 0.4f, 0.6f, 0.5f);
        // Cleared after the colour is set, so that the sequence below holds nothing but the calls
        // of drawSelection.
        window.clearCalls();
        selectionFrame()->drawSelection(&window, rect.x, rect.y, rect.width, rect.height);
        // One matrix is loaded for the whole frame, then the four corners are drawn, then the four
        // sides.
        EXPECT_EQ(window.sequence(), "loadMatrix drawBitmap drawBitmap drawBitmap drawBitmap drawBitmap "
                                     "drawBitmap drawBitmap drawBitmap");
        const std::vector<DrawCall> calls = window.callsOf(DrawCall::drawBitmap);
        // The pieces meet without gap or overlap. The top-left corner covers x 1 to 22 and the
        // top-right one starts at 98, so the top side is 76 wide; between the corners at y 32 and
        // 88 the left side is 56 high.
        expectRects(calls, {Rect(1, 11, 21, 21), Rect(98, 11, 21, 21), Rect(1, 88, 21, 21),
                            Rect(98, 88, 21, 21), Rect(1, 32, 10, 56), Rect(109, 32, 10, 56),
                            Rect(22, 11, 76, 10), Rect(22, 99, 76, 10)});
        // Drawn in the caller's colour.
        for (const DrawCall& call : calls)
            EXPECT_FLOAT_EQ(call.color[3], 0.5f);
        // The atlas pieces, in order.
        const char* names[] = {"w.sel.tl", "w.sel.tr", "w.sel.bl", "w.sel.br",
                               "w.sel.l",  "w.sel.r",  "w.sel.t",  "w.sel.b"};
        for (size_t i = 0; i < calls.size(); ++i) {
            // Pieces cut from one atlas can share a bitmap, so the bitmap alone does not prove the
            // right piece was drawn. The texture corners are compared as well.
            const BitmapSlice piece = getUiPart(names[i]);
            ASSERT_TRUE(piece.bitmap);
            EXPECT_EQ(calls[i].bitmap, piece.bitmap.get());
            EXPECT_FLOAT_EQ(calls[i].texQuad.corners[3].x, piece.corners.corners[3].x) << names[i];
            EXPECT_FLOAT_EQ(calls[i].texQuad.corners[1].y, piece.corners.corners[1].y) << names[i];
        }
    }
}

TEST_F(SliceFrameTest, ShadowSurroundsTheRectangleWithMirroredRightPieces)
{
    RecordingWindow window(200, 150);
    window.clearCalls();
    // The half pixel in x is deliberate: unlike the selection, the shadow is not snapped, and its
    // pieces keep the fraction.
    thumbShadowFrame()->drawShadow(&window, 20.5f, 30, 100, 80);
    const std::vector<DrawCall> calls = window.callsOf(DrawCall::drawBitmap);
    // The order runs from the top-left corner down the left side, along the bottom, up the right
    // side and back along the top. The shadow reaches 6 pixels out at both sides, 5 above and 7
    // below: 20.5 - 6 = 14.5 and 30 + 80 + 7 = 117 = 104 + 13.
    expectRects(calls, {Rect(14.5f, 25, 12, 11), Rect(14.5f, 36, 6, 68), Rect(14.5f, 104, 12, 13),
                        Rect(26.5f, 110, 88, 7), Rect(114.5f, 104, 12, 13), Rect(120.5f, 36, 6, 68),
                        Rect(114.5f, 25, 12, 11), Rect(26.5f, 25, 88, 5)});
    // Pieces 4 to 6 (bottom-right, right, top-right) are pieces 2, 1 and 0
    // with left and right texture corners swapped.
    const std::pair<int, int> mirrors[] = {{4, 2}, {5, 1}, {6, 0}};
    for (const auto& pair : mirrors) {
        const TexQuad& mirrored = calls[pair.first].texQuad;
        const TexQuad& original = calls[pair.second].texQuad;
        // Corners 0 and 1 trade their x, as do 2 and 3, while y stays: a horizontal flip of the
        // same bitmap instead of separate art for the right side.
        EXPECT_FLOAT_EQ(mirrored.corners[0].x, original.corners[1].x);
        EXPECT_FLOAT_EQ(mirrored.corners[1].x, original.corners[0].x);
        EXPECT_FLOAT_EQ(mirrored.corners[2].x, original.corners[3].x);
        EXPECT_FLOAT_EQ(mirrored.corners[3].x, original.corners[2].x);
        EXPECT_FLOAT_EQ(mirrored.corners[0].y, original.corners[0].y);
        EXPECT_EQ(calls[pair.first].bitmap, calls[pair.second].bitmap);
    }
}

TEST_F(SliceFrameTest, AMissingPieceDrawsNothing)
{
    SliceFrame frame;
    frame.initShadow();
    // The frame is complete after initShadow; emptying one slice afterwards stands for a piece
    // that was not found.
    frame.top = BitmapSlice();
    RecordingWindow window(200, 150);
    window.clearCalls();
    frame.drawShadow(&window, 20, 30, 100, 80);
    // The empty piece is skipped by itself and the other seven are still drawn.
    EXPECT_EQ(window.callsOf(DrawCall::drawBitmap).size(), 7u);
}

// A thumbnail with its shadow and a selected one with its frame, drawn by
// the software back end.
TEST_F(SliceFrameTest, GoldenShadowAndSelection)
{
    test::SoftwareWindow window(160, 100);
    std::vector<std::string> log;
    test::ProbeLayer root("root", &log, 0, 0, 160, 100);
    test::coverWindowInPixels(root, 160, 100);

    BitmapRef thumb = Bitmap::create(4, 3);
    // One packed colour per pixel, 4 to a row. Both drawings below scale the 4x3 picture by 12 to
    // 48x36, so its proportions are kept.
    std::vector<uint32_t> fill(4 * 3, packColor(0.8f, 0.6f, 0.3f, 1.0f));
    thumb->setPixels(fill.data(), 4);

    // The lambda holds a reference to thumb, so frames may be rendered only while thumb exists.
    root.onDraw = [&thumb](Window* w) {
        w->clear(0.1f, 0.1f, 0.1f, 1.0f);
        w->setAlpha(1.0f);
        // The shadow goes first, because the thumbnail has to cover the parts of it that reach
        // inside the rectangle.
        thumbShadowFrame()->drawShadow(w, 16, 20, 48, 36);
        w->drawBitmap(Quad::fromRect(Rect(16, 20, 48, 36), 0.0f), thumb);
        // At half-pixel positions the frame snaps to whole pixels while the thumbnail keeps its
        // fraction; the picture holds the two together.
        selectionFrame()->drawSelection(w, 92.5f, 20.5f, 48, 36);
        w->drawBitmap(Quad::fromRect(Rect(92.5f, 20.5f, 48, 36), 0.0f), thumb);
    };
    window.setRootLayer(&root);
    window.renderFrame();
    // The window is declared before the root and is destroyed after it, so the root is taken out
    // here.
    window.setRootLayer(nullptr);
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(test::matchesGolden(*window.frameBuffer, "ui/slice-frames.png"));
}
