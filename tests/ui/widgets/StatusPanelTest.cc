// test-labels: widgets-panels failures-shown
// The status box: its texts, the bar that sets its height, its fades, the
// glow's sweep and clicks passing through, under the test clock.
#include "ui/widgets/StatusPanel.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::WidgetHarness;

namespace {

// Looks at the flag alone. Alpha is separate: a panel starting its fade-in has alpha 0, so the
// tests check the two on their own.
bool isHidden(const Layer& layer)
{
    return (layer.flags & Layer::hidden) != 0;
}

// The panel sits in the harness's root at x 500, the middle of the 1000-pixel window. Time passes
// only through the harness, so the tests can stop at a chosen point of a fade.
class StatusPanelTest : public ::testing::Test {
protected:
    StatusPanelTest()
    {
        panel.position = Vec3(500, 100, 0);
        h.root.addChild(&panel);
    }

    // Lets the fades and the bar settle.
    void settle()
    {
        // The fades and the bar take 0.5 s, so 0.6 s finishes them. The short second frame lets
        // what depends on the finished values follow.
        h.frame(0.6);
        h.frame(0.01);
    }

    // The drawing calls of the next frame whose quad has that size.
    std::vector<DrawCall> callsOfSize(float width, float height)
    {
        // The old calls are dropped and a frame is drawn without moving the clock, so looking at
        // the drawing does not advance an animation.
        h.window.calls.clear();
        h.frame(0.0);
        std::vector<DrawCall> found;
        for (const DrawCall& call : h.window.calls) {
            if (call.op != DrawCall::drawBitmap && call.op != DrawCall::drawWholeBitmap)
                continue;
            const Rect r = test::rectOfQuad(call.quad);
            // Pieces are recognised by size, such as 9x9 for the ends of the bar and 100x19 for
            // the glow.
            if (std::abs(r.width - width) < 0.01f && std::abs(r.height - height) < 0.01f)
                found.push_back(call);
        }
        return found;
    }

    WidgetHarness h{1000, 600};
    StatusPanel panel;
};

} // namespace

TEST_F(StatusPanelTest, TextsAndTheQueryLimit)
{
    // A query of up to 24 characters is shown whole. One of 25 keeps 21 and gains three dots, so
    // the shown form is again 24 long. The last column is the bar's target: 1 while work is going
    // on, 0 for a final message.
    const struct {
        const char* name;
        std::function<void(StatusPanel&)> show;
        const wchar_t* text;
        const char* icon;
        float bar;
    } cases[] = {
        {"loading", [](StatusPanel& p) { p.showLoading(); }, L"Loading...", "icon.loading", 1},
        {"a 24-character query whole",
         [](StatusPanel& p) { p.showSearching(L"abcdefghijklmnopqrstuvwx", L"Flickr"); },
         L"Searching for \"abcdefghijklmnopqrstuvwx\" on Flickr...", "icon.search", 1},
        {"a 25-character query cut to 21 and dots",
         [](StatusPanel& p) { p.showSearching(L"abcdefghijklmnopqrstuvwxy", L"Flickr"); },
         L"Searching for \"abcdefghijklmnopqrstu...\" on Flickr...", "icon.search", 1},
        {"no results", [](StatusPanel& p) { p.showNoResults(); }, L"Your search returned no results.", "icon.search", 0},
        {"a video", [](StatusPanel& p) { p.showLoadFailed(L"video"); }, L"The video could not be loaded.",
         "icon.notfound", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one panel, so each also proves that it replaces the text, icon and bar
        // target left by the one before.
        c.show(panel);
        EXPECT_EQ(panel.message(), c.text);
        // Fatal, because the height of this bitmap is read further down.
        ASSERT_TRUE(panel.messageBitmap());
        EXPECT_EQ(panel.icon().bitmap, getUiPart(c.icon).bitmap);
        // Icons can lie in the same atlas bitmap; the texture corner tells which one was taken.
        EXPECT_EQ(panel.icon().corners.corners[0].x, getUiPart(c.icon).corners.corners[0].x);
        EXPECT_EQ(panel.progressTarget(), c.bar);
        settle();
        EXPECT_FALSE(isHidden(panel));
        EXPECT_EQ(panel.alpha, 1.0f);
        // Left-aligned after the icon, centred in the first 73 pixels.
        const Rect m = panel.messageRect();
        EXPECT_EQ(m.x, 59.0f);
        EXPECT_EQ(m.y, roundHalfAway((73 - panel.messageBitmap()->height()) / 2));
        EXPECT_EQ(panel.iconRect().x, 24.0f);
        EXPECT_EQ(panel.iconRect().y, 21.0f);
    }
}

TEST_F(StatusPanelTest, NoResultsAfterSearchingShrinksTheBoxWhileTheBarFades)
{
    panel.showSearching(L"cats", L"Flickr");
    settle();
    // The box is 73 high without the bar and 91 with it, so a full bar adds 18.
    EXPECT_EQ(panel.bounds.height, 91.0f);
    EXPECT_EQ(panel.frame().x, 500 - 325.0f) << "centred on its position";

    panel.showNoResults();
    h.frame(0.25);
    // Half of the 0.5 s has passed, and the height follows the bar: 73 + 18 * 0.5 = 82.
    EXPECT_NEAR(panel.progress(), 0.5f, 0.01f);
    EXPECT_NEAR(panel.bounds.height, 82.0f, 0.2f);
    // The bar's pieces are drawn in the fading alpha.
    std::vector<DrawCall> caps = callsOfSize(9, 9);
    // The two ends of the bar, the only 9x9 pieces, carry the bar's progress as their alpha while
    // the panel itself stays opaque.
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_NEAR(caps[0].color[3], 0.5f, 0.02f);
    h.frame(0.3);
    h.frame(0.01);
    EXPECT_EQ(panel.bounds.height, 73.0f);
    EXPECT_EQ(panel.progress(), 0.0f);
    EXPECT_EQ(panel.message(), L"Your search returned no results.");
}

TEST_F(StatusPanelTest, ABarOnAHiddenPanelIsFullAtOnceAndGrowsOnAVisibleOne)
{
    panel.showLoading();
    // Nobody can see the bar grow on a panel at alpha 0, so it is put at its target and only the
    // panel fades.
    EXPECT_EQ(panel.progress(), 1.0f) << "the fade-in shows it";
    EXPECT_EQ(panel.alpha, 0.0f);
    h.frame(0.01);
    EXPECT_EQ(panel.bounds.height, 91.0f);
    h.frame(0.25);
    EXPECT_NEAR(panel.alpha, 0.5f, 0.05f);
    settle();

    // Second half: the panel stays visible and only its bar goes to 0, so the next showLoading has
    // to animate the bar from there.
    panel.showNoResults();
    settle();
    panel.showLoading();
    EXPECT_EQ(panel.progress(), 0.0f);
    h.frame(0.25);
    EXPECT_NEAR(panel.progress(), 0.5f, 0.01f);
    settle();
    EXPECT_EQ(panel.progress(), 1.0f);
}

TEST_F(StatusPanelTest, HidingAndShowingTwice)
{
    // Hiding a panel that was not shown yet must leave it hidden and start no fade.
    panel.hide();
    h.frame(0.6);
    EXPECT_TRUE(isHidden(panel));
    EXPECT_EQ(panel.fadeTarget(), 0.0f);
    EXPECT_EQ(panel.alpha, 0.0f);

    panel.showLoadFailed(L"image");
    h.frame(0.2);
    const float reached = panel.alpha;
    // A second show during the fade-in must not restart it.
    panel.show();
    h.frame(0.1);
    EXPECT_GT(panel.alpha, reached) << "the running fade went on";
    // 0.2 + 0.1 + 0.21 s is past the 0.5 s of the first fade. Had show() restarted it, the alpha
    // would be only about 0.64 after the next frame.
    h.frame(0.21);
    h.frame(0.01);
    EXPECT_EQ(panel.alpha, 1.0f);

    // Faded out: icon and message gone, bar at 0, hidden.
    panel.showLoading();
    settle();
    panel.hide();
    h.frame(0.25);
    // Halfway through the fade-out the text must still be there, since it is still being drawn. It
    // is dropped once the fade has ended, at 0.25 + 0.26 s.
    EXPECT_FALSE(isHidden(panel));
    EXPECT_EQ(panel.message(), L"Loading...");
    h.frame(0.26);
    EXPECT_TRUE(isHidden(panel));
    EXPECT_TRUE(panel.message().empty());
    EXPECT_FALSE(panel.messageBitmap());
    EXPECT_FALSE(panel.icon().bitmap);
    EXPECT_EQ(panel.progress(), 0.0f);

    // A show during the fade-out turns it back from where it stands.
    panel.showLoading();
    settle();
    panel.hide();
    h.frame(0.25);
    const float half = panel.alpha;
    panel.showLoading();
    h.frame(0.01);
    // A fade restarted from 0 would stand near 0.02 after this short frame; the small allowance
    // covers the turn itself.
    EXPECT_GE(panel.alpha, half - 0.05f);
    settle();
    EXPECT_EQ(panel.alpha, 1.0f);
    EXPECT_EQ(panel.message(), L"Loading...");
}

TEST_F(StatusPanelTest, TheGlowSweepsTheBarEveryTwoSeconds)
{
    panel.showLoading();
    // A frame at alpha 0 draws no glow and so does not start its cycle either.
    h.frame(0.0);
    EXPECT_TRUE(callsOfSize(100, 19).empty()) << "nothing drawn at alpha 0";
    h.frame(0.1);
    // The cycle started at that first drawing; inner width 614.
    const float sweep = 614 - 18 - 60;
    // The steps add up to 0.3, 1.0 and 1.7 s, which are 0.15, 0.5 and 0.85 of the 2 s cycle. The
    // glow starts at x 7 and travels 536 pixels, so the middle stop is at 7 + 268 = 275. It is at
    // half strength at the outer stops and full in the middle.
    const struct {
        double step;
        float x;
        float strength;
    } stops[] = {
        {0.3, 18 + 9 - 20 + 0.15f * sweep, 0.5f},
        {0.7, 18 + 9 - 20 + 0.5f * sweep, 1.0f},
        {0.7, 18 + 9 - 20 + 0.85f * sweep, 0.5f},
    };
    for (const auto& stop : stops) {
        // Only the clock moves here; callsOfSize then draws the frame for that moment.
        h.clock.step(stop.step);
        const std::vector<DrawCall> glow = callsOfSize(100, 19);
        ASSERT_EQ(glow.size(), 1u);
        EXPECT_NEAR(test::rectOfQuad(glow[0].quad).x, stop.x, 0.5f);
        EXPECT_NEAR(test::rectOfQuad(glow[0].quad).y, 50.0f, 0.001f);
        // The panel is still fading in at the first stop, so its own alpha belongs in the product.
        EXPECT_NEAR(glow[0].color[3], 0.8f * stop.strength * panel.alpha, 0.02f);
    }
    // Past 2 s the cycle starts again at u = 0: invisible at the left end.
    h.clock.step(0.3);
    const std::vector<DrawCall> glow = callsOfSize(100, 19);
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_NEAR(test::rectOfQuad(glow[0].quad).x, 7.0f, 0.001f);
    EXPECT_EQ(glow[0].color[3], 0.0f);
}

TEST_F(StatusPanelTest, ClicksFallThroughToTheLayerBelow)
{
    panel.showLoading();
    settle();
    // A sibling below the panel, as the wall lies below the display.
    test::ProbeLayer wall("wall", &h.log, 0, 0, 1000, 600);
    // Lets the wall take the press if the panel lets it through.
    wall.takesMouse = true;
    h.root.addChild(&wall);
    // The wall was added last and would lie above the panel, which would make the click prove
    // nothing.
    panel.bringToFront();
    h.frame(0.0);
    h.log.clear();
    h.click(500, 140);
    ASSERT_FALSE(h.log.empty());
    // rfind with position 0 tests for a prefix, so the first logged event has to be the wall's
    // mouse-down.
    EXPECT_EQ(h.log.front().rfind("wall.down", 0), 0u) << h.log.front();
    // The wall is a local that dies before the harness's root, so it has to leave the root first.
    wall.removeFromParent();
}

TEST_F(StatusPanelTest, AFailureCauseGoesOnASecondLineCutToTheBoxAndGoesWithTheMessage)
{
    // 300 letters without a space are far wider than the box, which forces the cut.
    const std::wstring longCause = L"The reply is not a feed: " + std::wstring(300, L'x') + L".";
    panel.showLoadFailed(L"feed", longCause);
    settle();
    EXPECT_EQ(panel.message(), L"The feed could not be loaded.");
    // cause() keeps the full text; only the drawn line is shortened.
    EXPECT_EQ(panel.cause(), longCause);
    const Rect m = panel.messageRect(), c = panel.causeRect();
    EXPECT_EQ(c.x, m.x);
    // The second line starts right where the first ends, and the checks below hold both lines
    // inside the 73-pixel part above the bar.
    EXPECT_EQ(c.y, m.y + m.height);
    EXPECT_LE(c.x + c.width, panel.bounds.x + panel.bounds.width - 18.0f) << "within the inner box";
    EXPECT_GE(m.y, panel.bounds.y + 18.0f - 8.0f);
    EXPECT_LE(c.y + c.height, panel.bounds.y + 73.0f);

    // The next message has none, and neither has a failure told without one.
    panel.showLoading();
    // Updates the layout without letting time pass.
    h.frame(0.0);
    EXPECT_EQ(panel.cause(), L"");
    EXPECT_EQ(panel.causeRect().width, 0.0f);
    panel.showLoadFailed(L"feed", L"The server did not answer.");
    // The call without a cause must clear the one given just before it, with no frame in between.
    panel.showLoadFailed(L"image");
    EXPECT_EQ(panel.cause(), L"");

    // Faded out, the cause goes with the message.
    panel.showLoadFailed(L"feed", L"The server did not answer.");
    settle();
    panel.hide();
    // Longer than the 0.5 s fade, so the panel has reached the point where it drops its texts.
    h.frame(0.6);
    h.frame(0.01);
    EXPECT_TRUE(isHidden(panel));
    EXPECT_EQ(panel.cause(), L"");
}
