// test-labels: viewer-lowerbar
// The wall scroller over a wall of the wall harness: the dots placed by the
// scale, the highlighted view and its box, the end lines, the press, drag
// and release that move the wall, the glide after the release and the empty
// wall. The scroller stands in its own window in pixels, 964 x 35 as in the
// lower bar of a 1024-pixel window.
#include "ui/viewer/WallScroller.h"

#include "render/ProbeLayer.h"
#include "stats/Stats.h"
#include "support/WallTesting.h"
#include "ui/widgets/NumericUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace tesvara;
using namespace tesvara::test;

namespace {

class WallScrollerTest : public ::testing::Test {
protected:
    WallScrollerTest() : window(1024, 768), root("root", &log, 0, 0, 1024, 768)
    {
        Stats::instance()->resetAfterReport();
        coverWindowInPixels(root, 1024, 768);
        scroller.setWall(&h.wall);
        scroller.setBounds(0.0f, 0.0f, 964.0f, 35.0f);
        scroller.position = Vec3(60.0f, 700.0f, 0.0f);
        root.addChild(&scroller);
        window.setRootLayer(&root);
    }
    ~WallScrollerTest() override
    {
        window.setRootLayer(nullptr);
        queue.runUntilIdle();
    }

    // A frame of the wall, then one of the scroller, whose calls are kept.
    void frame(double seconds = 1.0 / 30.0)
    {
        h.frame(seconds);
        scroller.requestRedraw();
        window.clearCalls();
        window.renderFrame();
        queue.runUntilIdle();
    }
    void settle()
    {
        for (int i = 0; i < 60; ++i)
            frame();
    }
    // The drawn dots, local to the scroller, and whether each is highlighted.
    struct Dot {
        Rect rect;
        bool highlighted;
    };
    std::vector<Dot> dots() const
    {
        std::vector<Dot> found;
        for (const DrawCall& call : window.callsOf(DrawCall::drawBitmap)) {
            const Rect r = rectOfQuad(call.quad);
            if (std::fabs(r.width - 4.0f) < 1e-3f && std::fabs(r.height - 4.0f) < 1e-3f)
                found.push_back({r, call.color[1] > call.color[0] + 0.1f});
        }
        return found;
    }
    std::vector<Rect> quadsOfColour(float r, float g, float b, float a) const
    {
        std::vector<Rect> found;
        for (const DrawCall& call : window.callsOf(DrawCall::drawQuad)) {
            if (std::fabs(call.color[0] - r * a) < 1e-4f && std::fabs(call.color[1] - g * a) < 1e-4f &&
                std::fabs(call.color[2] - b * a) < 1e-4f && std::fabs(call.color[3] - a) < 1e-4f)
                found.push_back(rectOfQuad(call.quad));
        }
        return found;
    }
    std::vector<Rect> endLines() const { return quadsOfColour(0.32f, 0.32f, 0.32f, 0.9f); }
    // Window pixels of a point of the scroller.
    void press(float x, float y)
    {
        moveTo(x, y);
        window.renderFrame();
        window.mouseButton(0, true, 1, 0);
    }
    void moveTo(float x, float y)
    {
        const Vec2 world = window.pixelsToWorld(60.0f + x, 700.0f + y);
        window.mouseMove(world.x, world.y, 0);
    }
    void release() { window.mouseButton(0, false, 1, 0); }
    int scrollerActions() const { return static_cast<int>(Stats::instance()->wallActionsByMethod(13)); }

    // Before the wall is built, so that the skin pieces load.
    struct Installed {
        Installed() { BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR)); }
    } installed;
    ManualThreadQueue queue;
    WallHarness h{queue};
    RecordingWindow window;
    std::vector<std::string> log;
    ProbeLayer root;
    WallScroller scroller;
};

TEST_F(WallScrollerTest, DotsStandWhereTheScaleSaysWithTheViewHighlightedAndBoxed)
{
    h.setItems(30);
    settle();
    // Three rows 354 high: 29 pixels of dots.
    ASSERT_FLOAT_EQ(354.0f, h.wall.contentHeight());
    const float scale = 29.0f / 354.0f;
    EXPECT_FLOAT_EQ(scale, scroller.scale());
    EXPECT_FLOAT_EQ(482.0f, scroller.centreX());
    ASSERT_FLOAT_EQ(62.0f, h.wall.scrollX());

    const std::vector<Dot> drawn = dots();
    ASSERT_EQ(30u, drawn.size());
    struct Case {
        int index;
        float x, y;
    } cases[] = {
        {0, 482.0f + 3.0f * scale, 7.0f},            // (65, 49)
        {1, 482.0f + 3.0f * scale, 18.0f},           // (65, 177): 17.5 rounds away
        {2, 482.0f + 3.0f * scale, 28.0f},           // (65, 305)
        {29, 482.0f + (1514.0f - 62.0f) * scale, 28.0f}, // (1514, 305)
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.x, drawn[c.index].rect.x) << c.index;
        EXPECT_FLOAT_EQ(c.y, drawn[c.index].rect.y) << c.index;
    }

    // The cells in view, and only they, are highlighted; the box grows 5
    // pixels around them.
    const int first = h.wall.visibleFirst();
    const int end = h.wall.visibleEnd();
    ASSERT_LT(first, end);
    Rect box;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(first <= i && i < end, drawn[i].highlighted) << i;
        if (first <= i && i < end)
            box = box.united(drawn[i].rect);
    }
    EXPECT_FLOAT_EQ(box.x, scroller.visibleBox().x);
    EXPECT_FLOAT_EQ(box.width, scroller.visibleBox().width);
    const std::vector<Rect> boxes = quadsOfColour(0.1f, 0.3f, 1.0f, 0.1f);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_FLOAT_EQ(box.x - 5.0f, boxes[0].x);
    EXPECT_FLOAT_EQ(box.y - 5.0f, boxes[0].y);
    EXPECT_FLOAT_EQ(box.width + 10.0f, boxes[0].width);
    EXPECT_FLOAT_EQ(box.height + 10.0f, boxes[0].height);

    // A complete feed: both end lines, 10 pixels beyond the dots grown by 5.
    Rect all;
    for (const Dot& dot : drawn)
        all = all.united(dot.rect);
    const std::vector<Rect> lines = endLines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_FLOAT_EQ(roundToInt(all.x - 15.0f), lines[0].x);
    EXPECT_FLOAT_EQ(roundToInt(all.x + all.width + 15.0f), lines[1].x);
    EXPECT_FLOAT_EQ(1.0f, lines[0].width);
    EXPECT_FLOAT_EQ(roundToInt(all.y - 5.0f), lines[0].y);
    EXPECT_FLOAT_EQ(all.height + 10.0f, lines[0].height);
}

TEST_F(WallScrollerTest, EndLinesShowOnlyForKnownEndsWhoseDotIsDrawn)
{
    // 100 columns: wider than the scroller.
    h.setItems(300);
    settle();
    // At the left end: the first dot inside, the last one beyond the right.
    std::vector<Rect> lines = endLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_LT(lines[0].x, dots().front().rect.x);
    EXPECT_LT(dots().size(), 300u);

    // The first index not known: no line.
    h.feed->setKnownEnds(INT_MIN, 300);
    frame();
    EXPECT_TRUE(endLines().empty());

    // At the right end, the last index known: the right line only.
    h.feed->setKnownEnds(0, 300);
    const float upper = h.wall.scrollLimit(1.0e6f, false);
    h.wall.targetScrollXForTesting() = h.wall.scrollXForTesting() = upper;
    settle();
    lines = endLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_GT(lines[0].x, dots().back().rect.x);
    h.feed->setKnownEnds(0, INT_MAX);
    frame();
    EXPECT_TRUE(endLines().empty());
}

// Whoever places the scroller keeps its overhang free (the lower bar's logo
// stands there): a dot just inside the right edge, the box around the dots
// on screen and the line after the last dot reach that far and no farther.
TEST_F(WallScrollerTest, WhatItDrawsPastItsRightEdgeStaysWithinItsOverhang)
{
    h.setItems(300);
    h.feed->setKnownEnds(0, 300);
    settle();
    const float w = scroller.bounds.width;
    // The wall scrolled so that the last dot stands half a pixel inside the
    // right edge.
    const float lastX = h.wall.cells().back()->position.x;
    const float scrollX = lastX - (w - 0.5f - scroller.centreX()) / scroller.scale();
    h.wall.targetScrollXForTesting() = h.wall.scrollXForTesting() = scrollX;
    frame();
    ASSERT_FALSE(dots().empty());
    EXPECT_NEAR(w - 0.5f, dots().back().rect.x, 0.01f);
    ASSERT_EQ(1u, endLines().size()) << "the line after the last dot";
    float right = 0.0f;
    for (const DrawCall::Op op : {DrawCall::drawBitmap, DrawCall::drawQuad}) {
        for (const DrawCall& call : window.callsOf(op)) {
            const Rect drawn = rectOfQuad(call.quad);
            right = std::max(right, drawn.x + drawn.width);
        }
    }
    EXPECT_LE(right, w + WallScroller::kOverhang);
    EXPECT_GT(right, w + WallScroller::kOverhang - 1.0f);
}

TEST_F(WallScrollerTest, APressInTheBoxMovesNothingAndItsDragMovesTheWallByDistanceOverScale)
{
    h.setItems(300);
    settle();
    const Rect box = scroller.visibleBox();
    const float scrollX = h.wall.scrollX();
    press(box.x + box.width * 0.5f, box.y + box.height * 0.5f);
    EXPECT_FLOAT_EQ(scrollX, h.wall.targetScrollX());
    EXPECT_EQ(0, scrollerActions());

    moveTo(box.x + box.width * 0.5f + 20.0f, 10.0f);
    window.renderFrame();
    moveTo(box.x + box.width * 0.5f + 20.0f, 10.0f);
    EXPECT_NEAR(scrollX + 20.0f / scroller.scale(), h.wall.targetScrollX(), 0.01f);
    EXPECT_GE(scrollerActions(), 1);
    release();
    EXPECT_NEAR(scrollX + 20.0f / scroller.scale(), h.wall.targetScrollX(), 0.01f);
}

TEST_F(WallScrollerTest, APressOutsideCentresTheWallSoftlyUntilTheRelease)
{
    h.setItems(300);
    settle();
    const float lower = h.wall.scrollLimit(-1.0e6f, false);
    const float scale = scroller.scale();
    // 200 pixels right of the centre.
    press(scroller.centreX() + 200.0f, 10.0f);
    EXPECT_NEAR(h.wall.scrollX() + 200.0f / scale, h.wall.targetScrollX(), 0.01f);
    EXPECT_EQ(1, scrollerActions());
    release();

    // Far left of the first cell: past the lower end, softly while held.
    settle();
    press(2.0f, 10.0f);
    const float wanted = (2.0f - scroller.centreX()) / scale + h.wall.scrollX();
    ASSERT_LT(wanted, lower);
    EXPECT_FLOAT_EQ(lower - std::pow(lower - wanted, 0.75f), h.wall.targetScrollX());
    release();
    EXPECT_FLOAT_EQ(lower, h.wall.targetScrollX());
    EXPECT_EQ(2, scrollerActions());
}

TEST_F(WallScrollerTest, EveryPressClearsTheSelection)
{
    h.setItems(300);
    settle();
    for (const bool inBox : {true, false}) {
        h.select(3);
        frame();
        ASSERT_EQ(3, h.selectedIndex());
        const Rect box = scroller.visibleBox();
        press(inBox ? box.x + 1.0f : 960.0f, 10.0f);
        release();
        EXPECT_EQ(-1, h.selectedIndex()) << inBox;
        settle();
    }
}

TEST_F(WallScrollerTest, AfterTheReleaseTheDotsGlideToTheirPlace)
{
    h.setItems(300);
    settle();
    const float centre = h.wall.scrollX();
    const float firstDot = dots().front().rect.x;
    press(scroller.centreX() + 200.0f, 10.0f);
    // The wall moves while held; the dots stand still.
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_GT(h.wall.scrollX(), centre + 100.0f);
    EXPECT_FLOAT_EQ(firstDot, dots().front().rect.x);
    release();
    EXPECT_FLOAT_EQ(centre - h.wall.scrollX(), scroller.offset());

    // offset - 2 dt offset each frame, 0 once below a pixel.
    float offset = scroller.offset();
    float previous = firstDot;
    int frames = 0;
    while (scroller.offset() != 0.0f && frames < 300) {
        frame(0.05);
        ++frames;
        offset -= 2.0f * 0.05f * offset;
        if (std::fabs(offset) < 1.0f)
            offset = 0.0f;
        EXPECT_NEAR(offset, scroller.offset(), std::fabs(offset) * 1e-4f + 0.01f);
        EXPECT_LT(dots().front().rect.x, previous + 1e-3f);
        previous = dots().front().rect.x;
    }
    EXPECT_LT(frames, 300);
    EXPECT_NEAR(scroller.centreX() + (h.wall.cells()[0]->position.x - h.wall.scrollX()) * scroller.scale(),
                dots().front().rect.x, 1e-3f);
}

TEST_F(WallScrollerTest, AnEmptyWallDrawsNothingAndTakesPressesWithoutMovingIt)
{
    h.setItems(0);
    settle();
    ASSERT_EQ(0.0f, h.wall.contentHeight());
    EXPECT_TRUE(window.callsOf(DrawCall::drawBitmap).empty());
    EXPECT_TRUE(window.callsOf(DrawCall::drawQuad).empty());
    const float target = h.wall.targetScrollX();
    press(900.0f, 10.0f);
    moveTo(100.0f, 10.0f);
    window.renderFrame();
    moveTo(100.0f, 10.0f);
    release();
    EXPECT_EQ(target, h.wall.targetScrollX());
    EXPECT_TRUE(std::isfinite(h.wall.targetScrollX()));
    EXPECT_EQ(0, scrollerActions());
    EXPECT_EQ(0.0f, scroller.offset());
}

} // namespace
