// test-labels: widgets-core
// The panel base: fades with their hooks, title buttons, the grip, moving,
// resizing and Escape, with synthetic input under the test clock.
#include "ui/widgets/PanelLayer.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::WidgetHarness;

namespace {

// Records its hooks.
class HookPanel : public PanelLayer {
public:
    // Entries are appended in call order, so a test can compare the whole sequence and notice a
    // hook that is missing or runs twice.
    std::vector<std::string> hooks;
    void willShow() override { hooks.push_back("willShow"); }
    void didShow() override { hooks.push_back("didShow"); }
    void willHide() override { hooks.push_back("willHide"); }
    void didHide() override { hooks.push_back("didHide"); }
};

bool isHidden(const Layer& layer)
{
    return (layer.flags & Layer::hidden) != 0;
}

// The panel is declared after the harness and is therefore destroyed before it, while the root
// layer it was added to still exists.
class PanelTest : public ::testing::Test {
protected:
    PanelTest() { h.root.addChild(&panel); }

    // The panel shown and settled at (x, y) with that size.
    void showAt(float x, float y, float w, float hgt)
    {
        // The first frame outlasts the quarter-second fade and the short one follows its end.
        // Clearing the hooks last leaves a test only those its own actions cause.
        panel.setFrame(x, y, w, hgt);
        panel.show();
        h.frame(0.3);
        h.frame(0.01);
        panel.hooks.clear();
    }

    WidgetHarness h{1000, 800};
    HookPanel panel;
};

} // namespace

TEST_F(PanelTest, ANewPanelIsHiddenAndIgnoresEscapeUntilShown)
{
    EXPECT_TRUE(isHidden(panel));
    EXPECT_EQ(panel.alpha, 0.0f);
    // Keys reach the panel from the focused layer inside it.
    test::ProbeLayer inner("inner", &h.log, 0, 0, 10, 10);
    inner.focusable = true;
    panel.addChild(&inner);
    h.window.setFocusLayer(&inner);
    h.log.clear();
    h.key(keyEscape);
    // The panel writes nothing to this log, so it is the root entry after each inner entry that
    // shows the key passing through.
    EXPECT_EQ(h.log, (std::vector<std::string>{"inner.keyDown 27 m0", "root.keyDown 27 m0", "inner.keyUp 27 m0",
                                              "root.keyUp 27 m0"}))
        << "Escape went on to the parent";
    EXPECT_TRUE(panel.hooks.empty());

    showAt(10, 10, 300, 200);
    EXPECT_FALSE(isHidden(panel));
    EXPECT_EQ(panel.alpha, 1.0f);
    h.log.clear();
    h.key(keyEscape);
    EXPECT_EQ(h.log.front(), "inner.keyDown 27 m0");
    EXPECT_EQ(h.log.at(1), "inner.keyUp 27 m0") << "consumed by the panel";
    // Only the start of the fade is recorded here; no frame has run since the key, so didHide
    // cannot be in the list yet.
    EXPECT_EQ(panel.hooks, (std::vector<std::string>{"willHide"}));
    h.frame(0.3);
    h.frame(0.01);
    EXPECT_TRUE(isHidden(panel));
    // The inner layer is a local of this test and the panel a member of the fixture that outlives
    // it, so it leaves the tree first.
    inner.removeFromParent();
}

TEST_F(PanelTest, FadesRunTheirHooksInOrder)
{
    panel.setFrame(0, 0, 300, 200);
    panel.show();
    EXPECT_FALSE(isHidden(panel));
    // Half of the 0.25 s fade, hence an alpha near 0.5; the next 0.2 s carry it past the end.
    h.frame(0.125);
    EXPECT_NEAR(panel.alpha, 0.5f, 0.01f);
    h.frame(0.2);
    EXPECT_EQ(panel.alpha, 1.0f);
    EXPECT_EQ(panel.hooks, (std::vector<std::string>{"willShow", "didShow"}));
    panel.show();
    EXPECT_EQ(panel.hooks.back(), "willShow") << "the will-hooks run on every call";
    h.frame(0.3);
    EXPECT_EQ(panel.hooks.size(), 3u) << "no second didShow";

    // Shown, then hidden after 0.1 s: the fade falls from where it stood.
    panel.hide();
    h.frame(0.3);
    h.frame(0.01);
    panel.hooks.clear();
    panel.show();
    h.frame(0.1);
    // At 0.1 s the fade is short of its middle, where alpha was about 0.5 above, so the value must
    // lie below that. It is kept to compare with the fade-out.
    const float reached = panel.alpha;
    EXPECT_GT(reached, 0.1f);
    EXPECT_LT(reached, 0.5f);
    panel.hide();
    h.frame(0.01);
    // A fade-out that started again from 1 would still stand above the reached value after 0.01 s.
    EXPECT_LT(panel.alpha, reached);
    EXPECT_GT(panel.alpha, 0.0f);
    EXPECT_FALSE(isHidden(panel)) << "hidden only when the fade ends";
    h.frame(0.25);
    h.frame(0.01);
    EXPECT_EQ(panel.alpha, 0.0f);
    EXPECT_TRUE(isHidden(panel));
    // There is no didShow: the hide cut the fade-in short, and that hook runs only when a fade-in
    // reaches its end.
    EXPECT_EQ(panel.hooks, (std::vector<std::string>{"willShow", "willHide", "didHide"}));
}

TEST_F(PanelTest, LayoutPlacesTitleButtonsRightToLeftAndKeepsTheGripLast)
{
    std::vector<Button*> buttons;
    for (int i = 0; i < 3; ++i)
        buttons.push_back(panel.addTitleButton(getUiPart("search.clearx"), getUiPart("search.clearx.dn"), [] {}));
    Layer2D child;
    child.setFrame(0, 0, 400, 300);
    panel.addChild(&child);
    showAt(100, 100, 400, 300);
    const float w = 400;
    // Each button is 24 wide with 2 pixels to its right, a step of 26. In a panel 400 wide they
    // start at 374, 348 and 322, the first one added being the rightmost.
    const float expectedX[] = {w - 26, w - 52, w - 78};
    ASSERT_EQ(panel.titleButtons().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(&panel.titleButtons()[i], buttons[i]);
        const Rect f = buttons[i]->frame();
        EXPECT_EQ(f.x, expectedX[i]) << "button " << i;
        EXPECT_EQ(f.y, 0.0f);
        EXPECT_EQ(f.width, 24.0f);
        EXPECT_EQ(f.height, 24.0f);
    }
    EXPECT_EQ(panel.children.back(), panel.gripLayer()) << "above the child added later";
    // The grip fills the bottom right 12 x 12 corner: 400 - 12 = 388 across and 300 - 12 = 288
    // down.
    const Rect grip = panel.gripLayer()->frame();
    EXPECT_EQ(grip.x, w - 12);
    EXPECT_EQ(grip.y, 300 - 12.0f);

    // The child is as large as the panel and was added after the buttons, so it is taken away
    // before the click that must reach one of them.
    child.removeFromParent();
    // The first button is the rightmost; its callback hides the panel here.
    buttons[0]->setClickCallback([this] { panel.hide(); });
    // In window coordinates the first button spans 474 to 498 across and 100 to 124 down, so (480,
    // 110) falls inside it.
    h.click(100 + w - 20, 110);
    EXPECT_EQ(panel.hooks, (std::vector<std::string>{"willHide"}));
}

TEST_F(PanelTest, DraggingTable)
{
    // The smallest size is 200 x 120, and moving applies it as well as resizing: 100 x 80 grows to
    // it when dragged. In the last row 600 - 500 and 400 - 500 both fall below it. A press at
    // (294, 194) lies on the grip, which starts at (288, 188), and does not become a move when
    // resizing is off.
    struct Case {
        const char* name;
        bool resizable;
        bool movable;
        Rect start;
        // Press point relative to the panel's top-left, and the drag.
        Vec2 press;
        Vec2 drag;
        Rect expected;
    } cases[] = {
        {"moving", false, true, Rect(100, 100, 300, 200), Vec2(150, 100), Vec2(40, -30), Rect(140, 70, 300, 200)},
        {"a small panel grows when moved", false, true, Rect(100, 100, 100, 80), Vec2(50, 40), Vec2(10, 10),
         Rect(110, 110, 200, 120)},
        {"a fixed panel stays", false, false, Rect(100, 100, 300, 200), Vec2(150, 100), Vec2(40, 40),
         Rect(100, 100, 300, 200)},
        {"the grip of a panel that is not resizable", false, true, Rect(100, 100, 300, 200), Vec2(294, 194),
         Vec2(50, 50), Rect(100, 100, 300, 200)},
        {"resizing", true, true, Rect(100, 100, 300, 200), Vec2(290, 190), Vec2(50, 30), Rect(100, 100, 350, 230)},
        {"resizing to the minimum", true, true, Rect(100, 100, 600, 400), Vec2(594, 394), Vec2(-500, -500),
         Rect(100, 100, 200, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.setResizable(c.resizable);
        panel.setMovable(c.movable);
        showAt(c.start.x, c.start.y, c.start.width, c.start.height);
        // With the root taking the mouse, a press that the panel let through would leave an entry
        // in the log.
        h.root.takesMouse = true;
        h.log.clear();
        const float px = c.start.x + c.press.x;
        const float py = c.start.y + c.press.y;
        h.press(px, py);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty log.
        EXPECT_TRUE(h.log.empty()) << "the panel consumed the press: " << h.log.front();
        h.moveTo(px + c.drag.x, py + c.drag.y);
        h.release();
        EXPECT_EQ(panel.dragMode(), PanelLayer::DragNone);
        const Rect f = panel.frame();
        EXPECT_EQ(f.x, c.expected.x);
        EXPECT_EQ(f.y, c.expected.y);
        EXPECT_EQ(f.width, c.expected.width);
        EXPECT_EQ(f.height, c.expected.height);
    }
}

TEST_F(PanelTest, StylesDrawTheirBackgroundsWithShadowMargins)
{
    // The backgrounds reach beyond the 300 x 200 panel, and further below than above. The popup
    // adds 27 at each side, 23 above and 31 below; the window style adds 20, 18 and 24.
    struct Case {
        int style;
        bool resizable;
        Rect background;
        size_t drawsAfterBackground;
    } cases[] = {
        {PanelLayer::StylePopup, false, Rect(-27, -23, 354, 254), 0},
        {PanelLayer::StyleWindow, false, Rect(-20, -18, 340, 242), 1}, // and the divider
        {PanelLayer::StyleWindow, true, Rect(-20, -18, 340, 242), 2},  // and the grip
        {PanelLayer::StyleNone, true, Rect(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        panel.setStyle(c.style);
        panel.setResizable(c.resizable);
        showAt(0, 0, 300, 200);
        // Calls left from showing the panel are dropped and one redraw is forced, so the counts
        // below belong to a single frame.
        h.window.clearCalls();
        h.window.requestRedraw();
        h.frame();
        const std::vector<DrawCall> draws = h.window.callsOf(DrawCall::drawBitmap);
        // This case must leave the loop here, as the code below reads draws[0], which an empty
        // list does not have.
        if (c.style == PanelLayer::StyleNone) {
            EXPECT_TRUE(draws.empty()) << "not even the grip";
            continue;
        }
        // Nine pieces make the background, so a popup has 9 draws, a window 10 with its divider
        // and a resizable window 11 with the grip.
        ASSERT_EQ(draws.size(), 9u + c.drawsAfterBackground);
        // The nine pieces together cover the background rectangle.
        Rect covered = test::rectOfQuad(draws[0].quad);
        for (size_t i = 1; i < 9; ++i)
            covered = covered.united(test::rectOfQuad(draws[i].quad));
        EXPECT_FLOAT_EQ(covered.x, c.background.x);
        EXPECT_FLOAT_EQ(covered.y, c.background.y);
        EXPECT_FLOAT_EQ(covered.width, c.background.width);
        EXPECT_FLOAT_EQ(covered.height, c.background.height);
        if (c.style == PanelLayer::StyleWindow) {
            // The divider comes straight after the nine pieces, at index 9. Its y of 24 is the
            // height of the title buttons, so it runs just under them.
            const Rect divider = test::rectOfQuad(draws[9].quad);
            EXPECT_EQ(divider.y, 24.0f);
            EXPECT_EQ(divider.width, 300.0f);
            EXPECT_EQ(divider.height, 1.0f);
        }
        // The grip is drawn last, over everything else, at 300 - 12 and 200 - 12.
        if (c.resizable) {
            EXPECT_FLOAT_EQ(draws.back().color[3], 0.4f);
            const Rect grip = test::rectOfQuad(draws.back().quad);
            EXPECT_EQ(grip.x, 288.0f);
            EXPECT_EQ(grip.y, 188.0f);
        }
    }
    panel.setStyle(7);
    EXPECT_EQ(panel.style(), 7) << "stored, the last background kept";
}
