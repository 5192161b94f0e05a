// test-labels: widgets-core
// Buttons, text links and image layers driven by synthetic mouse input in a
// recording window under the test clock.
#include "ui/widgets/Button.h"
#include "ui/widgets/ImageLayer.h"
#include "ui/widgets/TextLinkButton.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::WidgetHarness;

namespace {

// A 20 x 20 button at (50, 40) whose clicks are counted.
struct ButtonFixture : public ::testing::Test {
    // The size comes from setImages, so only the position is set here. The frame at the end means
    // every test starts from a button already drawn at rest.
    ButtonFixture()
    {
        button.setImages(getUiPart("search.clearx"), getUiPart("search.clearx.dn"));
        button.position = Vec3(50, 40, 0);
        button.setClickCallback([this] { ++clicks; });
        h.root.addChild(&button);
        h.frame();
    }

    // Declared before the button, so it is built first and destroyed last: the button is still a
    // child of h.root when its own destructor runs.
    WidgetHarness h;
    Button button;
    int clicks = 0;
};

} // namespace

TEST(WidgetNumbers, RoundHalfAwayAndRectEdges)
{
    EXPECT_EQ(roundHalfAway(2.5f), 3.0f);
    EXPECT_EQ(roundHalfAway(-2.5f), -3.0f);
    EXPECT_EQ(roundHalfAway(-2.4f), -2.0f);
    EXPECT_EQ(roundHalfAway(0.49f), 0.0f);
    // Halves go away from zero on the negative side too: -0.5 becomes -1, where floor(x + 0.5)
    // would give 0. The size is rounded by the same rule as the position, 10.4 to 10 and 2.5 to 3.
    const Rect r = Rect(1.5f, -0.5f, 10.4f, 2.5f).rounded();
    EXPECT_EQ(r.x, 2.0f);
    EXPECT_EQ(r.y, -1.0f);
    EXPECT_EQ(r.width, 10.0f);
    EXPECT_EQ(r.height, 3.0f);

    // The right edge is 10 + 30 = 40 and the bottom 20 + 40 = 60. A point on either still counts
    // and 0.01 beyond does not, so two boxes that share an edge both contain its points.
    const Rect box(10, 20, 30, 40);
    EXPECT_TRUE(box.contains(40, 60)) << "the right and bottom edges are inside";
    EXPECT_TRUE(box.contains(10, 20));
    EXPECT_FALSE(box.contains(40.01f, 60));
    EXPECT_FALSE(box.contains(40, 60.01f));
    EXPECT_FALSE(box.contains(9.99f, 30));
}

TEST_F(ButtonFixture, SetImagesSizesTheButtonAndDrawsTheNormalImageAlone)
{
    const BitmapSlice normal = getUiPart("search.clearx");
    ASSERT_TRUE(normal.bitmap);
    EXPECT_EQ(button.bounds.width, normal.width);
    EXPECT_EQ(button.bounds.height, normal.height);
    // The fixture's frame has already recorded draws. Clearing them leaves only the next frame to
    // count, and the redraw is asked for because nothing about the button has changed since.
    h.window.requestRedraw();
    h.window.clearCalls();
    h.frame();
    const std::vector<DrawCall> draws = h.window.callsOf(DrawCall::drawBitmap);
    ASSERT_EQ(draws.size(), 1u) << "a resting button draws the normal image alone";
    EXPECT_EQ(draws[0].bitmap, normal.bitmap.get());
    EXPECT_FLOAT_EQ(draws[0].color[3], 1.0f);
}

// The fade value is 0 with the pressed image and 1 with the normal one. It stays at 0 while the
// button is held and takes 0.21 s to reach 1 once the pointer leaves.
TEST_F(ButtonFixture, DraggingOffReleasesWithAFadeFromWhenThePointerLeft)
{
    h.press(55, 45);
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(button.fadeValue(), 0.0f) << "the pressed image shows at once";

    // Held for longer than a whole fade. If the time ran from the press, the fade would be over by
    // now and the 0.5 below could not come out.
    h.frame(0.5);
    h.dragTo(300, 200);
    EXPECT_FALSE(button.isPressed()) << "leaving releases it";
    const double left = h.clock.now();
    h.frame(0.105);
    EXPECT_NEAR(button.fadeValue(), 0.5f, 0.01f) << "half way through the 0.21 s fade";
    h.release();
    EXPECT_EQ(clicks, 0);
    // Set from the remembered moment of leaving, not from the release. Had the release started the
    // fade again, only 0.105 s of it would have passed and the value would be near 0.5 instead of
    // 1.
    h.clock.set(left + 0.21);
    h.window.renderFrame();
    EXPECT_EQ(button.fadeValue(), 1.0f);
}

TEST_F(ButtonFixture, OffAndBackOnClicksOnceAndTheCallbackRunsBeforeTheFade)
{
    h.press(55, 45);
    h.dragTo(300, 200);
    EXPECT_FALSE(button.isPressed());
    h.dragTo(60, 50);
    EXPECT_TRUE(button.isPressed()) << "coming back presses it again";
    // Neither end of the fade, so a callback that does not run fails the comparison with 0 below.
    float fadeAtCallback = -1.0f;
    // This replaces the fixture's callback, so it has to count the click itself.
    button.setClickCallback([&] {
        ++clicks;
        fadeAtCallback = button.fadeValue();
    });
    h.release();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(fadeAtCallback, 0.0f) << "still held when the callback runs";
    EXPECT_FALSE(button.isPressed());
}

TEST_F(ButtonFixture, ADisabledButtonPassesThePressOnAndDrawsFaintly)
{
    // The root must take the mouse for the press that the disabled button lets through to end up
    // in its log.
    h.root.takesMouse = true;
    button.setEnabled(false);
    h.click(55, 45);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button.isPressed());
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log.back(), "root.up b0 n1 (0,0)") << "the parent took the press";

    h.window.clearCalls();
    h.window.requestRedraw();
    h.frame();
    const std::vector<DrawCall> draws = h.window.callsOf(DrawCall::drawBitmap);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].color[3], 0.3f);
}

TEST_F(ButtonFixture, PerformClickFlashesAndCallsOnlyWhenAsked)
{
    // The argument decides only whether the callback runs. The flash happens either way, and the
    // button does not count as pressed during it.
    button.performClick(false);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(button.fadeValue(), 0.0f) << "the flash starts from the pressed image";
    h.window.clearCalls();
    h.frame(0.105);
    const std::vector<DrawCall> draws = h.window.callsOf(DrawCall::drawBitmap);
    // Half way through the 0.21 s each image has alpha 0.5. The pressed image is drawn second,
    // over the normal one, so the order of the two calls matters here.
    ASSERT_EQ(draws.size(), 2u) << "both images while the flash fades";
    EXPECT_NEAR(draws[0].color[3], 0.5f, 0.01f);
    EXPECT_NEAR(draws[1].color[3], 0.5f, 0.01f);
    EXPECT_EQ(draws[1].bitmap, button.pressedImage().bitmap.get());
    h.window.clearCalls();
    // The test asks for no redraw here: the fade, now 0.115 s into its 0.21 s, has to keep the
    // drawing going by itself.
    h.frame(0.01);
    EXPECT_EQ(h.window.callsOf(DrawCall::drawBitmap).size(), 2u) << "the next frame continues the fade";

    button.performClick(true);
    EXPECT_EQ(clicks, 1);
    Button bare;
    bare.performClick(true); // no callback: nothing to run
}

TEST_F(ButtonFixture, PressingDuringTheFadeJumpsToThePressedImage)
{
    h.click(55, 45);
    EXPECT_EQ(clicks, 1);
    // 0.05 s into the fade that the click left behind, about a quarter of the way. The new press
    // drops straight back to 0 and does not ease there.
    h.frame(0.05);
    EXPECT_GT(button.fadeValue(), 0.0f);
    h.press(55, 45);
    EXPECT_EQ(button.fadeValue(), 0.0f);
    h.release();
}

TEST(TextLinkButton, RendersOnceAndFollowsThePointer)
{
    WidgetHarness h;
    TextLinkButton link;
    link.position = Vec3(10, 10, 0);
    int clicks = 0;
    link.setClickCallback([&] { ++clicks; });
    h.root.addChild(&link);
    link.setText(L"Sign up");
    h.frame();
    ASSERT_TRUE(link.renderedText());
    const Bitmap* rendered = link.renderedText().get();
    EXPECT_GT(link.size().x, 20.0f);
    EXPECT_EQ(link.bounds.width, link.size().x);

    link.setText(L"Sign up");
    h.frame();
    EXPECT_EQ(link.renderedText().get(), rendered) << "the same text is not rendered again";

    h.window.clearCalls();
    h.window.requestRedraw();
    h.frame();
    // The text is a bitmap of its own and is recorded as drawWholeBitmap, while the image slices
    // of the buttons are recorded as drawBitmap.
    std::vector<DrawCall> draws = h.window.callsOf(DrawCall::drawWholeBitmap);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].color[2], 0.9f) << "the normal link colour";

    h.press(15, 15);
    EXPECT_TRUE(link.isPressed());
    h.window.clearCalls();
    h.frame();
    draws = h.window.callsOf(DrawCall::drawWholeBitmap);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].color[0], 1.0f) << "white while pressed";
    h.dragTo(300, 200);
    EXPECT_FALSE(link.isPressed());
    // The pointer is back on the link before the release, so the whole press, with its trip
    // outside, counts as one click.
    h.dragTo(15, 15);
    h.release();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(link.isPressed());

    // Empty text drops the bitmap and shrinks the bounds with it, so no invisible link of the old
    // width stays behind.
    link.setText(L"");
    h.frame();
    EXPECT_FALSE(link.renderedText());
    EXPECT_EQ(link.size().x, 0.0f);
    EXPECT_EQ(link.size().y, 0.0f);
    EXPECT_EQ(link.bounds.width, 0.0f);
}

// The layer's alpha takes effect twice in the drawn colour: 0.5 * 0.5 = 0.25. The slice sets the
// first bounds, 11 x 11, and a later setBounds stretches it to 40 x 30.
TEST(ImageLayer, DrawsItsSliceOverTheBoundsAtItsOwnAlphaAgain)
{
    WidgetHarness h;
    ImageLayer image(getUiPart("panel.resize"));
    EXPECT_EQ(image.bounds.width, 11.0f);
    EXPECT_EQ(image.bounds.height, 11.0f);
    image.setBounds(0, 0, 40, 30);
    image.alpha = 0.5f;
    h.root.addChild(&image);
    h.window.clearCalls();
    h.window.requestRedraw();
    h.frame();
    const std::vector<DrawCall> draws = h.window.callsOf(DrawCall::drawBitmap);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].color[3], 0.25f);
    const Rect r = test::rectOfQuad(draws[0].quad);
    EXPECT_EQ(r.width, 40.0f);
    EXPECT_EQ(r.height, 30.0f);
}
