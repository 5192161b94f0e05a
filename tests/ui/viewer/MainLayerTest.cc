// test-labels: viewer-core
#include "ui/viewer/MainLayer.h"

#include "platform/ie/ManualThreadQueue.h"
#include "render/Bitmap.h"
#include "stats/Stats.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"
#include "support/RecordingWindow.h"
#include "ui/viewer/UIController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Drives a MainLayer as the root of a 200 x 100 recording window and checks its gradient, Tab
// order, Escape key and the loss of focus on a background click. Input goes in mostly through the
// window, which routes it to a layer; results are read from layer fields, the focus or the
// recorded draw calls. Window, queue and layers are new for each test, while the controller and
// the statistics are shared, so their counters are compared with values read beforehand.
PreferencesEnvironment* const preferences = static_cast<PreferencesEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment));

class Focusable : public Layer {
public:
    bool acceptsFocus() override { return true; }
};

// Takes bits 8 to 15 of the pixel in the middle of a row, one colour channel standing for the grey
// level. The stride counts pixels here: with a stride of 200, row 99 reads index 99 * 200 + 100 =
// 19900.
int grey(const BitmapRef& bitmap, int row)
{
    return static_cast<int>((bitmap->pixels()[row * bitmap->stride() + bitmap->stride() / 2] >> 8) & 0xFF);
}

class MainLayerTest : public ::testing::Test {
protected:
    MainLayerTest() : window(200, 100)
    {
        // Added after MainLayer's own children and in this order, which puts them behind the
        // search field in the Tab chain, second being its end.
        main.addChild(&first);
        main.addChild(&second);
        window.setRootLayer(&main);
    }

    // The program's thread, before the layers that post to it.
    ManualThreadQueue queue;
    // Members are destroyed in reverse order: the two children, then main, then the window, and
    // the queue last.
    RecordingWindow window;
    MainLayer main;
    Focusable first;
    Focusable second;
};

TEST_F(MainLayerTest, BackgroundIsAVerticalGradientAtTheWindowSize)
{
    window.renderFrame();
    // This reference keeps the first bitmap alive, so a rebuilt one could not reuse its address
    // and pass the equality check below.
    const BitmapRef background = main.background;
    ASSERT_TRUE(background);
    EXPECT_EQ(background->width(), 200.0f);
    EXPECT_EQ(background->height(), 100.0f);
    // 0.11 at the top to 0.03 at the bottom, dithered.
    EXPECT_NEAR(grey(background, 0), 28, 2);
    // 0.11 x 255 is 28.05 and 0.03 x 255 is 7.65, hence 28 and 8; the tolerance of 2 takes in the
    // dithering.
    EXPECT_NEAR(grey(background, 99), 8, 2);

    main.setNeedsLayout();
    window.renderFrame();
    EXPECT_EQ(main.background, background) << "same size, same gradient";

    window.setViewport(300, 120);
    window.renderFrame();
    EXPECT_EQ(main.background->width(), 300.0f);
    EXPECT_EQ(main.background->height(), 120.0f);
}

TEST_F(MainLayerTest, BackgroundCoversTheWorldAndFadesToBlack)
{
    for (float alpha : {1.0f, 0.4f}) {
        SCOPED_TRACE(alpha);
        main.backgroundAlpha = alpha;
        window.clearCalls();
        // backgroundAlpha is written as a plain field, so the redraw is asked for explicitly.
        window.requestRedraw();
        window.renderFrame();
        const std::vector<DrawCall> draws = window.callsOf(DrawCall::drawWholeBitmap);
        ASSERT_FALSE(draws.empty());
        const DrawCall& draw = draws[0];
        EXPECT_EQ(draw.bitmap, main.background.get());
        const Quad expected = Quad::fromRect(window.worldRect(), 0.0f);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(draw.quad.corners[i].x, expected.corners[i].x);
            EXPECT_FLOAT_EQ(draw.quad.corners[i].y, expected.corners[i].y);
        }
        const Matrix4 view = Matrix4::makeUnitDepthView();
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(draw.matrix.m[i], view.m[i]);
        EXPECT_FLOAT_EQ(draw.color[3], alpha);

        const std::vector<DrawCall> clears = window.callsOf(DrawCall::clear);
        if (alpha < 1.0f) {
            ASSERT_EQ(clears.size(), 1u);
            EXPECT_EQ(clears[0].values, (std::vector<float>{0, 0, 0, 1}));
        } else {
            EXPECT_TRUE(clears.empty());
        }
    }
}

TEST_F(MainLayerTest, TabMovesTheFocusUnlessAModifierHoldsIt)
{
    // Null means no focus. Shift alone reverses the direction; Control, Alt or bit 16 keeps the
    // focus where it is, Control also together with Shift.
    const struct {
        const char* name;
        Layer* focusBefore;
        int modifiers;
        Layer* focusAfter;
    } cases[] = {
        {"from nothing forwards: the search field", nullptr, 0, &main.hud.upperBar.search.field},
        {"on from the search field", &main.hud.upperBar.search.field, 0, &first},
        {"from nothing backwards", nullptr, modifierShift, &second},
        {"forwards", &first, 0, &second},
        {"backwards", &second, modifierShift, &first},
        {"past the end", &second, 0, nullptr},
        {"Control", &first, modifierControl, &first},
        {"Alt", &first, modifierAlt, &first},
        {"fourth modifier bit", &first, 16, &first},
        {"Control and Shift", &second, modifierControl | modifierShift, &second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.setFocusLayer(c.focusBefore);
        // Without this check, a row that expects the focus to stay could not be told from one
        // whose focus was never set.
        ASSERT_EQ(window.focusLayer(), c.focusBefore);
        window.keyEvent(keyTab, true, c.modifiers);
        EXPECT_EQ(window.focusLayer(), c.focusAfter);
    }
}

TEST_F(MainLayerTest, EscapeLeavesTheViewerOtherKeysPassOn)
{
    UIController* controller = UIController::instance();
    const int closes = controller->closeCount();
    const uint32_t escapes = Stats::instance()->exitsByMethod(2);
    LayerEvent other;
    other.keyCode = keyEnter;
    // Called directly to read the result: false means that the key was not consumed.
    EXPECT_FALSE(main.keyDown(other));
    EXPECT_EQ(controller->closeCount(), closes);

    // Without a focus, keys go to the shown display and bubble up to here.
    main.content.setDisplay(&main.content.wall, false);
    EXPECT_EQ(window.keyTarget(), &main.content.wall);
    window.keyEvent(keyEscape, true, 0);
    EXPECT_EQ(controller->closeCount(), closes + 1);
    EXPECT_EQ(Stats::instance()->exitsByMethod(2), escapes + 1);
    main.content.setDisplay(nullptr, false);
}

TEST_F(MainLayerTest, ClickOnTheBareBackgroundTakesTheFocusAway)
{
    window.setFocusLayer(&first);
    window.mouseMove(0.5f, 0.0f, 0);
    window.mouseButton(0, true, 1, 0);
    // Checked while the button is still down: the press itself clears the focus, and the capture
    // by main shows that no child took it.
    EXPECT_EQ(window.captureLayer(), &main);
    EXPECT_EQ(window.focusLayer(), nullptr);
    window.mouseButton(0, false, 1, 0);
}

} // namespace
