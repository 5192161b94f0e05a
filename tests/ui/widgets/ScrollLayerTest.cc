// test-labels: widgets-core
// The scroll layer and its bar: layout, the per-frame slide, the wheel, the
// thumb and its dragging, and the scissor, with synthetic input.
#include "ui/widgets/ScrollLayer.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::WidgetHarness;

namespace {

bool isHidden(const Layer& layer)
{
    return (layer.flags & Layer::hidden) != 0;
}

// A 300 x 200 scroll layer at (20, 30) over content of a chosen height.
class ScrollTest : public ::testing::Test {
protected:
    // Each test calls this first with its own height. The closing frame runs the layout, which
    // sets the width of the content and shows or hides the bar.
    void SetUpContent(float contentHeight)
    {
        scroller.position = Vec3(20, 30, 0);
        scroller.setBounds(0, 0, 300, 200);
        content.setBounds(0, 0, 300, contentHeight);
        scroller.setContentLayer(&content);
        h.root.addChild(&scroller);
        h.frame();
    }
    // Frames until the content rests.
    void settle()
    {
        // The limit of 200 frames, 4 s of clock time, ends the loop even if the content never
        // reaches its target; the check after the call then fails instead of the test hanging.
        for (int i = 0; i < 200 && content.bounds.y != scroller.targetOffset(); ++i)
            h.frame(0.02);
    }

    WidgetHarness h;
    ScrollLayer scroller;
    Layer2D content;
};

} // namespace

TEST_F(ScrollTest, ShortContentHasNoBarAndTheWheelDoesNothingVisible)
{
    SetUpContent(150);
    EXPECT_TRUE(isHidden(scroller.scrollBar()));
    EXPECT_EQ(content.bounds.width, 300.0f);
    // The root would log a wheel event that the scroller passed on, so an empty log proves it was
    // consumed.
    h.root.takesWheel = true;
    h.log.clear();
    h.moveTo(100, 100);
    h.frame();
    h.window.mouseWheel(0, -5, 0);
    EXPECT_TRUE(h.log.empty()) << "consumed by the scroll layer";
    settle();
    EXPECT_EQ(content.bounds.y, 0.0f);
    EXPECT_EQ(scroller.children.back(), &scroller.scrollBar()) << "the bar is drawn above the content";
}

TEST_F(ScrollTest, TallContentIsNarrowerAndOneNotchSlidesToForty)
{
    SetUpContent(1000);
    EXPECT_FALSE(isHidden(scroller.scrollBar()));
    // The bar takes a strip 13 wide at the right, which is why its frame starts at 287.
    EXPECT_EQ(content.bounds.width, 300.0f - 13.0f);
    EXPECT_FLOAT_EQ(scroller.scrollBar().visibleFraction(), 0.2f);
    const Rect thumb = scroller.scrollBar().thumbRect();
    // The thumb's track is the height of 200 less 4 at either end, 192. The visible fraction is
    // 200 / 1000, and 0.2 x 192 = 38.4.
    EXPECT_FLOAT_EQ(thumb.height, 38.4f);
    EXPECT_FLOAT_EQ(thumb.y, 4.0f);
    EXPECT_EQ(scroller.scrollBar().frame().x, 287.0f);

    h.moveTo(100, 100);
    h.frame();
    h.window.mouseWheel(0, -5, 0);
    EXPECT_EQ(scroller.targetOffset(), 40.0f);
    EXPECT_EQ(content.bounds.y, 0.0f) << "only the target moved";
    h.frame(0.01);
    EXPECT_NEAR(content.bounds.y, 4.0f, 1e-3) << "a tenth of the gap at 100 frames a second";
    // A frame covers ten times its seconds of the gap, at most the whole: 0.01 s moves 4 of 40,
    // and 0.2 s is capped, so the content lands on 40 without overshooting.
    h.frame(0.2);
    EXPECT_EQ(content.bounds.y, 40.0f) << "all of it after a tenth of a second";
}

TEST_F(ScrollTest, ScrollToClampsAndFloors)
{
    SetUpContent(1000);
    scroller.scrollTo(-50, false);
    EXPECT_EQ(content.bounds.y, 0.0f);
    EXPECT_EQ(scroller.scrollBar().position(), 0.0f);
    // With false the content jumps at once, and the fraction is dropped rather than rounded: 123.9
    // becomes 123.
    scroller.scrollTo(123.9f, false);
    EXPECT_EQ(content.bounds.y, 123.0f);
    // With true only the target moves, here clamped to 1000 - 200 = 800. The bar follows the
    // target, so it already stands at 1 while the content is still at 123.
    scroller.scrollTo(1e9f, true);
    EXPECT_EQ(content.bounds.y, 123.0f);
    EXPECT_EQ(scroller.targetOffset(), 800.0f);
    EXPECT_EQ(scroller.scrollBar().position(), 1.0f);
    settle();
    EXPECT_EQ(content.bounds.y, 800.0f);

    // Layout clamps an offset the content no longer allows.
    content.setBounds(0, 800, 300, 500);
    // The new height of 500 allows at most 500 - 200 = 300, and the frame's layout pulls both the
    // content and the target back to it.
    h.frame();
    EXPECT_EQ(content.bounds.y, 300.0f);
    EXPECT_EQ(scroller.targetOffset(), 300.0f);
}

TEST_F(ScrollTest, TrackPressesJumpAndDragsContinueFromThere)
{
    SetUpContent(1000);
    // Presses use window coordinates: the scroller's left edge at 20 plus the bar's 287 inside it.
    // The 30 added to the heights below is the scroller's top.
    const float barLeft = 20 + 287;
    scroller.scrollTo(800, false);
    h.frame();
    // With the thumb at the bottom, 4 below the bar's top is on the track.
    h.press(barLeft + 5, 30 + 4);
    EXPECT_EQ(scroller.scrollBar().position(), 0.0f);
    EXPECT_EQ(scroller.targetOffset(), 0.0f);
    // A drag of 30 pixels over a travel of 0.8 x 192 asks for the offset
    // 800 x 30 / 153.6 = 156.25, floored; the bar shows the offset taken.
    h.moveTo(barLeft + 5, 30 + 4 + 30);
    EXPECT_EQ(scroller.targetOffset(), 156.0f);
    EXPECT_FLOAT_EQ(scroller.scrollBar().position(), 156.0f / 800.0f);
    h.release();

    scroller.scrollTo(0, false);
    h.frame();
    // Just inside the lower edge of the 200-pixel bar and below the end of the track at 196.
    h.press(barLeft + 5, 30 + 199.9f);
    EXPECT_EQ(scroller.scrollBar().position(), 1.0f) << "the bottom edge, clamped";
    h.release();

    // A press on the thumb keeps the position and drags from it.
    scroller.scrollTo(400, false);
    h.frame();
    const Rect thumb = scroller.scrollBar().thumbRect();
    const float before = scroller.scrollBar().position();
    // At half way the thumb starts at 4 + 0.5 x 153.6 = 80.8, so its middle is at 100. The drag
    // then goes far above the bar and the position stops at 0.
    h.press(barLeft + 5, 30 + thumb.y + thumb.height / 2);
    EXPECT_EQ(scroller.scrollBar().position(), before);
    h.moveTo(barLeft + 5, 30 + thumb.y + thumb.height / 2 - 1000);
    EXPECT_EQ(scroller.scrollBar().position(), 0.0f);
    h.release();

    // The thumb is at the top and ends at 42.4, and this press is 70 below the bar's top. It lies
    // on the track, where the left button would have moved the position.
    h.press(barLeft + 5, 100, 1, 0, 1);
    EXPECT_EQ(scroller.scrollBar().position(), 0.0f) << "only the left button";
    h.release(1);
}

TEST_F(ScrollTest, AShortThumbIsDrawnFifteenLongInTheScissor)
{
    SetUpContent(100000);
    // In proportion the thumb would be 0.002 x 192 = 0.384 long, so the minimum of 15 applies.
    EXPECT_EQ(scroller.scrollBar().thumbRect().height, 15.0f);
    h.window.clearCalls();
    h.window.requestRedraw();
    h.frame();
    const std::vector<DrawCall> scissors = h.window.callsOf(DrawCall::setScissor);
    ASSERT_EQ(scissors.size(), 1u);
    ASSERT_EQ(scissors[0].values.size(), 4u);
    const float expected[] = {20, 30, 300, 200};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(scissors[0].values[i], expected[i], 1e-3) << i;
    // One clear matches the one set, so the clipping does not carry over to what is drawn
    // afterwards.
    EXPECT_EQ(h.window.callsOf(DrawCall::clearScissor).size(), 1u);
    const std::vector<DrawCall> pieces = h.window.callsOf(DrawCall::drawBitmap);
    ASSERT_EQ(pieces.size(), 3u);
    // The three pieces are joined to measure the thumb as a whole. It is 7 wide and starts at 3,
    // which leaves 3 on either side in the 13-wide bar.
    Rect thumb = test::rectOfQuad(pieces[0].quad);
    for (const DrawCall& piece : pieces)
        thumb = thumb.united(test::rectOfQuad(piece.quad));
    EXPECT_FLOAT_EQ(thumb.height, 15.0f);
    EXPECT_FLOAT_EQ(thumb.width, 7.0f);
    EXPECT_FLOAT_EQ(thumb.x, 3.0f);
    EXPECT_FLOAT_EQ(pieces[0].color[3], 0.2f) << "the bar draws at a fifth";
    const std::vector<DrawCall> quads = h.window.callsOf(DrawCall::drawQuad);
    ASSERT_EQ(quads.size(), 1u) << "the faint track";
    EXPECT_FLOAT_EQ(quads[0].color[3], 0.02f);
}

TEST(ScrollLayerAlone, WithoutContentNothingHappensButTheWheelIsTaken)
{
    WidgetHarness h;
    ScrollLayer scroller;
    scroller.setBounds(0, 0, 200, 200);
    h.root.addChild(&scroller);
    h.root.takesWheel = true;
    h.frame();
    // Without content there is no range to scroll, so the request for 50 leaves the target at 0.
    scroller.scrollTo(50, false);
    EXPECT_EQ(scroller.targetOffset(), 0.0f);
    h.log.clear();
    h.moveTo(50, 50);
    h.frame();
    h.window.mouseWheel(0, 5, 0);
    EXPECT_TRUE(h.log.empty());
    Layer2D content;
    content.setBounds(0, 0, 200, 400);
    scroller.setContentLayer(&content);
    scroller.setContentLayer(nullptr);
    EXPECT_EQ(content.parent, nullptr) << "the old content leaves, not deleted";
}
