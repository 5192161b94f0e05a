// test-labels: viewer-lowerbar
// The lower bar in the viewer's root under the test clock: its two looks
// and the fade between them, the children placed from each frame's height,
// the mode button's two roads and the logo button.
#include "ui/viewer/LowerNavLayer.h"

#include "platform/ie/ManualThreadQueue.h"
#include "support/ButtonImages.h"
#include "support/PinnedFonts.h"
#include "support/PreferencesEnvironment.h"
#include "support/RecordingWindow.h"
#include "support/TestClock.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/NumericUtils.h"

#include <gtest/gtest.h>

using namespace tesvara;
using namespace tesvara::test;

namespace {

PreferencesEnvironment* const preferences = static_cast<PreferencesEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment));

class LowerNavLayerTest : public ::testing::Test {
protected:
    LowerNavLayerTest()
        : window(1024, 768), main(*UIController::instance()->mainLayer()), bar(main.hud.lowerBar)
    {
        window.setRootLayer(&main);
        queue.runUntilIdle();
        main.content.setDisplay(&main.content.wall, false);
        frame(1.0);
        frame();
    }
    ~LowerNavLayerTest() override
    {
        main.hud.panels.adPanel.setVisible(false);
        main.hud.setHudHidden(false);
        main.content.setDisplay(nullptr, false);
        frame(1.0);
        frame(1.0);
        window.setRootLayer(nullptr);
        queue.runUntilIdle();
    }

    // The display stays shown unless hidden: it hides itself in the detail
    // view when idle.
    void frame(double seconds = 1.0 / 30.0)
    {
        if (!main.hud.isHudHidden())
            main.hud.wake();
        clock.step(seconds);
        window.renderFrame();
        queue.runUntilIdle();
    }
    void click(const Layer2D& layer)
    {
        // The display lays out in window pixels; the bar's children stand at
        // their top-left corners.
        const Vec2 world = window.pixelsToWorld(bar.position.x + layer.position.x + layer.bounds.width * 0.5f,
                                                bar.position.y + layer.position.y + layer.bounds.height * 0.5f);
        window.mouseMove(world.x, world.y, 0);
        window.renderFrame();
        window.mouseButton(0, true, 1, 0);
        window.mouseButton(0, false, 1, 0);
        queue.runUntilIdle();
    }
    // The children stand where the bar's height h puts them.
    void expectPlaced(float w, const char* when)
    {
        const float h = bar.bounds.height;
        const float c = roundToInt(h * 0.5f) - 2.0f;
        EXPECT_EQ(60.0f, bar.detailControls.position.x) << when;
        EXPECT_EQ(c - 22.0f, bar.detailControls.position.y) << when;
        EXPECT_EQ(roundToInt(c - bar.modeButton.bounds.height * 0.5f), bar.modeButton.position.y) << when;
        EXPECT_EQ(2.0f, bar.modeButton.position.x) << when;
        // What the scroller draws past its right edge stays clear of the logo.
        EXPECT_EQ(w - 60.0f - bar.logoButton.bounds.width - WallScroller::kOverhang, bar.scroller.bounds.width)
            << when;
        EXPECT_EQ(35.0f, bar.scroller.bounds.height) << when;
        EXPECT_EQ(60.0f, bar.scroller.position.x) << when;
        EXPECT_EQ(c - 17.0f, bar.scroller.position.y) << when;
        EXPECT_EQ(w - 190.0f - 151.0f, bar.thumbstrip.bounds.width) << when;
        EXPECT_EQ(h, bar.thumbstrip.bounds.height) << when;
        EXPECT_EQ(190.0f, bar.thumbstrip.position.x) << when;
        EXPECT_EQ(w - 151.0f, bar.aboutThumb.position.x) << when;
        EXPECT_EQ(w - bar.logoButton.bounds.width, bar.logoButton.position.x) << when;
        EXPECT_EQ(0.0f, bar.logoButton.position.y) << when;
    }

    struct Fonts {
        Fonts() { usePinnedFonts(); }
    } fonts;
    ManualThreadQueue queue;
    TestClock clock;
    RecordingWindow window;
    MainLayer& main;
    LowerNavLayer& bar;
};

TEST_F(LowerNavLayerTest, GrowsInTheDetailViewAndCrossFadesItsLooks)
{
    EXPECT_EQ(43.0f, bar.bounds.height);
    EXPECT_EQ(768.0f - 43.0f, bar.position.y);
    EXPECT_EQ(0.0f, bar.modeValue());
    EXPECT_EQ(1.0f, bar.logoButton.alpha);
    EXPECT_EQ(0.0f, bar.thumbstrip.alpha);
    EXPECT_EQ(&main.content.wall, bar.scroller.wall());
    EXPECT_TRUE(showsImage(bar.modeButton, "ln.mode.detail"));
    EXPECT_EQ(&main.content.detail, bar.modeTarget());
    expectPlaced(1024.0f, "on the wall");

    main.content.setDisplay(&main.content.detail, false);
    frame(0.0);
    EXPECT_TRUE(showsImage(bar.modeButton, "ln.mode.wall"));
    EXPECT_EQ(&main.content.wall, bar.modeTarget());
    frame(0.25);
    const float e = bar.modeValue();
    EXPECT_GT(e, 0.0f);
    EXPECT_LT(e, 1.0f);
    EXPECT_FLOAT_EQ(43.0f + 58.0f * e, bar.bounds.height);
    for (const Layer2D* shown : {static_cast<const Layer2D*>(&bar.detailControls),
                                 static_cast<const Layer2D*>(&bar.thumbstrip),
                                 static_cast<const Layer2D*>(&bar.aboutThumb)})
        EXPECT_EQ(e, shown->alpha);
    EXPECT_EQ(1.0f - e, bar.logoButton.alpha);
    EXPECT_EQ(1.0f - e, bar.scroller.alpha);
    expectPlaced(1024.0f, "half way");
    // The display places the bar from its height, the metadata panel on it.
    EXPECT_FLOAT_EQ(768.0f - bar.bounds.height, bar.position.y);

    frame(0.3);
    frame();
    EXPECT_EQ(101.0f, bar.bounds.height);
    EXPECT_EQ(768.0f - 101.0f, bar.position.y);
    EXPECT_EQ(1.0f, bar.modeValue());
    EXPECT_EQ(0.0f, bar.logoButton.alpha);
    EXPECT_EQ(0.0f, bar.scroller.alpha);
    expectPlaced(1024.0f, "in the detail view");

    // Back on the wall.
    main.content.setDisplay(&main.content.wall, false);
    frame(0.6);
    frame();
    EXPECT_EQ(43.0f, bar.bounds.height);
    EXPECT_EQ(0.0f, bar.modeValue());
    expectPlaced(1024.0f, "on the wall again");

    // No display: the look stays, the mode button goes blank.
    main.content.setDisplay(nullptr, false);
    frame(0.6);
    EXPECT_EQ(43.0f, bar.bounds.height);
    EXPECT_EQ(nullptr, bar.modeTarget());
    EXPECT_FALSE(bar.modeButton.normalImage().bitmap);
}

TEST_F(LowerNavLayerTest, TheModeButtonLeavesTheDetailViewForTheWall)
{
    main.content.setDisplay(&main.content.detail, false);
    frame(0.6);
    frame();
    click(bar.modeButton);
    frame(1.0);
    frame(1.0);
    EXPECT_EQ(&main.content.wall, main.content.display());
}

TEST_F(LowerNavLayerTest, TheModeButtonOnAnEmptyWallStaysOnTheWall)
{
    // No cell to focus: the wall has nothing to open.
    click(bar.modeButton);
    frame(1.0);
    EXPECT_EQ(&main.content.wall, main.content.display());
}

TEST_F(LowerNavLayerTest, TheLogoButtonOpensTheAboutPanel)
{
    ASSERT_FALSE(main.hud.panels.adPanel.isVisible());
    click(bar.logoButton);
    EXPECT_TRUE(main.hud.panels.adPanel.isVisible());
}

TEST_F(LowerNavLayerTest, TheBackgroundIsDrawnAtTheBarsAlpha)
{
    main.hud.setHudHidden(true);
    frame(0.25);
    const float a = bar.alpha;
    ASSERT_GT(a, 0.0f);
    ASSERT_LT(a, 1.0f);
    // No bundled atlas is loaded here: only the alpha calls show.
    window.clearCalls();
    bar.drawBackground(&window);
    const auto alphas = window.callsOf(DrawCall::setAlpha);
    ASSERT_EQ(2u, alphas.size());
    EXPECT_EQ(a, alphas[0].values[0]);
    EXPECT_EQ(1.0f, alphas[1].values[0]);
}

} // namespace
