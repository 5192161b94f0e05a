// test-labels: render-window
#include "render/ProbeLayer.h"
#include "render/Window.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::ProbeLayer;
using tesvara::test::RecordingWindow;

namespace {

// Feeds mouse, wheel and key events to a 200x100 RecordingWindow and checks which layers hear them
// and what the window remembers of focus, hover, capture and buttons. The ProbeLayers write a note
// for each slot called into one shared log, which the tests compare in order and empty with
// take(). A press finds its layer at once from the current mouse position, while hover follows a
// move at the next renderFrame, so tests that need hover render first. The last tests use their
// own windows to cover coordinates, resizing and the order in which windows and roots are
// destroyed.
typedef std::vector<std::string> Log;

// A 200x100 window whose root covers it in pixels:
//   root (whole window)
//     panel at (20, 20) 100x60
//       button at (10, 10) 30x20      -> window pixels (30, 30)-(60, 50)
//       field at (50, 10) 40x20       -> window pixels (70, 30)-(110, 50)
//     side at (150, 0) 50x100
class WindowInput : public ::testing::Test {
protected:
    WindowInput()
        : window(200, 100),
          root("root", &log, 0, 0, 200, 100),
          panel("panel", &log, 20, 20, 100, 60),
          button("button", &log, 10, 10, 30, 20),
          field("field", &log, 50, 10, 40, 20),
          side("side", &log, 150, 0, 50, 100)
    {
        tesvara::test::coverWindowInPixels(root, 200, 100);
        root.addChild(&panel);
        panel.addChild(&button);
        panel.addChild(&field);
        root.addChild(&side);
        window.setRootLayer(&root);
        // Attaching the tree writes notes of its own, so the log is emptied last and each test
        // starts from nothing.
        log.clear();
    }

    void moveTo(float px, float py, int modifiers = 0)
    {
        // The window takes world units with the origin in its centre: pixel (35, 35) becomes ((35
        // - 100) / 100, (35 - 50) / 100) = (-0.65, -0.15).
        const Vec2 world = window.pixelsToWorld(px, py);
        window.mouseMove(world.x, world.y, modifiers);
    }

    // The field gets the focus, the hover and the capture of a press.
    void holdField()
    {
        // Both flags must be set first: a layer that is not focusable is refused the focus, and a
        // press that is not taken captures nothing.
        field.focusable = true;
        field.takesMouse = true;
        window.setFocusLayer(&field);
        moveTo(80, 40);
        // The frame turns the mouse position into the hover; the move alone would leave it
        // unchanged.
        window.renderFrame();
        window.mouseButton(0, true, 1, 0);
        // A failed ASSERT here returns from the helper only, and the calling test goes on.
        ASSERT_EQ(window.focusLayer(), &field);
        ASSERT_EQ(window.hoverLayer(), &field);
        ASSERT_EQ(window.captureLayer(), &field);
        log.clear();
    }

    Log take()
    {
        // Swapping with an empty vector returns the notes and clears the log in one step, so two
        // calls in a row give an empty second result.
        Log result;
        result.swap(log);
        return result;
    }

    // The order of these members matters. The layers hold a pointer to log, so it is built first
    // and destroyed last. The layers are destroyed before the window, children ahead of their
    // parents, so the window is still alive when an attached layer leaves it.
    Log log;
    RecordingWindow window;
    ProbeLayer root, panel, button, field, side;
};

TEST_F(WindowInput, PressBubblesToTheFirstTakerWhichKeepsTheMouseUntilRelease)
{
    panel.takesMouse = true;
    moveTo(35, 35);
    window.mouseButton(0, true, 1, modifierShift);
    // In a note b is the button, n the click count and m the modifier sum. The button hears the
    // press first and declines it; the panel takes it, so the root is not asked.
    EXPECT_EQ(take(), (Log{"button.down b0 n1 m2", "panel.down b0 n1 m2"}));
    EXPECT_EQ(window.captureLayer(), &panel);

    // Drags and the release go to the captor wherever the mouse is.
    moveTo(175, 90, modifierControl);
    // Drags are measured from the press, not from the last move: (35, 35) to (175, 90) is (1.4,
    // 0.55) in world units. The end point lies over side, which hears nothing because the panel
    // holds the mouse.
    const Vec2 delta(window.mousePosition().x - window.pressPosition().x,
                     window.mousePosition().y - window.pressPosition().y);
    EXPECT_EQ(take(), (Log{"panel.drag " + ProbeLayer::vec(delta) + " m4"}));
    window.mouseButton(0, false, 1, 0);
    EXPECT_EQ(take(), (Log{"panel.up b0 n1 " + ProbeLayer::vec(delta)}));
    EXPECT_EQ(window.captureLayer(), nullptr);

    // Without a captor moves reach nobody.
    moveTo(35, 35);
    EXPECT_TRUE(take().empty());
}

TEST_F(WindowInput, OtherButtonsAreIgnoredWhileCaptured)
{
    button.takesMouse = true;
    moveTo(35, 35);
    window.mouseButton(0, true, 1, 0);
    take();
    window.mouseButton(1, true, 1, 0);  // press of another button: nowhere
    window.mouseButton(1, false, 1, 0); // its release: dropped
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(window.captureLayer(), &button);
    // The ignored press is not recorded either, so button 1 does not look held once the capture
    // ends.
    EXPECT_EQ(window.buttons()[1], 0);
    window.mouseButton(0, false, 1, 0);
    // The mouse has not moved since the press, hence the zero distance.
    EXPECT_EQ(take(), (Log{"button.up b0 n1 (0,0)"}));
}

TEST_F(WindowInput, PressThatNobodyTakesCapturesNothing)
{
    moveTo(35, 35);
    window.mouseButton(2, true, 1, 0);
    EXPECT_EQ(take(), (Log{"button.down b2 n1 m0", "panel.down b2 n1 m0", "root.down b2 n1 m0"}));
    EXPECT_EQ(window.captureLayer(), nullptr);
    // The button state is kept even though no layer took the press, and the release below clears
    // it without telling a layer.
    EXPECT_EQ(window.buttons()[2], 1);
    window.mouseButton(2, false, 1, 0);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(window.buttons()[2], 0);

    // Nothing under the mouse: no layer hears the press.
    root.passThrough = true;
    // (5, 5) is outside the panel and side, so the root was the one layer left to hit, and
    // passThrough now rules it out.
    moveTo(5, 5);
    window.mouseButton(0, true, 1, 0);
    EXPECT_TRUE(take().empty());
}

TEST_F(WindowInput, DoubleClickCarriesItsClickCounts)
{
    field.takesMouse = true;
    moveTo(80, 40);
    // What the back end sends for a double click.
    window.mouseButton(0, true, 1, 0);
    window.mouseButton(0, false, 1, 0);
    window.mouseButton(0, true, 2, 0);
    window.mouseButton(0, false, 2, 0);
    // The count in each note is the one passed in with the event. The second press is captured
    // afresh, since the first release ended the capture.
    EXPECT_EQ(take(), (Log{"field.down b0 n1 m0", "field.up b0 n1 (0,0)", "field.down b0 n2 m0",
                           "field.up b0 n2 (0,0)"}));
}

TEST_F(WindowInput, ButtonsOutsideTheThreeAreIgnored)
{
    moveTo(35, 35);
    // The accepted buttons are 0 to 2, so 3 and -1 are the nearest values outside on either side.
    window.mouseButton(3, true, 1, 0);
    window.mouseButton(-1, true, 1, 0);
    EXPECT_TRUE(take().empty());
}

TEST_F(WindowInput, WheelBubblesFromTheHitLayer)
{
    panel.takesWheel = true;
    moveTo(80, 40);
    window.mouseWheel(0, -5, modifierAlt);
    // The field declines and passes the wheel up; the panel takes it, so there is no note from the
    // root.
    EXPECT_EQ(take(), (Log{"field.wheel (0,-5) m8", "panel.wheel (0,-5) m8"}));
    window.mouseWheel(2, 5, 0);
    // Wheel motion adds up until the frame ends: (0, -5) and (2, 5) give (2, 0).
    EXPECT_EQ(window.wheelMotion().x, 2);
    EXPECT_EQ(window.wheelMotion().y, 0);
    take();

    // Over empty space nothing is hit and the wheel goes nowhere.
    root.passThrough = true;
    // This point is right of the panel, which ends at x = 120, and left of side, which starts at
    // 150.
    moveTo(130, 90);
    window.mouseWheel(0, 5, 0);
    EXPECT_TRUE(take().empty());
}

TEST_F(WindowInput, KeysGoToTheFocusOrTheRootAndBubble)
{
    // All cases run on the same fixture, so the loop sets the flags and the focus again for each
    // one.
    const struct {
        const char* name;
        ProbeLayer* focus; // null: no focus
        ProbeLayer* taker; // the layer whose key slots answer true, or null
        bool pressed;
        Log expected;
    } cases[] = {
        {"no focus: the root", nullptr, nullptr, true, {"root.keyDown 65 m4"}},
        {"focus, unhandled: up to the root", &field, nullptr, true,
         {"field.keyDown 65 m4", "panel.keyDown 65 m4", "root.keyDown 65 m4"}},
        {"focus, handled by the parent", &field, &panel, true,
         {"field.keyDown 65 m4", "panel.keyDown 65 m4"}},
        {"release", &field, &field, false, {"field.keyUp 65 m4"}},
    };
    for (const auto& c : cases) {
        for (ProbeLayer* layer : {&root, &panel, &field}) {
            layer->focusable = true;
            // At most one layer takes the key, which fixes where the bubbling stops; with a null
            // taker it runs up to the root.
            layer->takesKeys = layer == c.taker;
        }
        window.setFocusLayer(c.focus);
        // Drops the notes made by the focus change, leaving just those of the key event.
        take();
        window.keyEvent('A', c.pressed, modifierControl);
        EXPECT_EQ(take(), c.expected) << c.name;
    }
}

TEST_F(WindowInput, CharactersGoToTheReceiverOnly)
{
    window.charEvent(0x1F600); // a whole code point beyond 16 bits
    EXPECT_EQ(take(), (Log{"root.char 128512"}));
    field.focusable = true;
    window.setFocusLayer(&field);
    take();
    window.charEvent(L'x');
    // Unlike a key, the character does not travel on to the panel and the root.
    EXPECT_EQ(take(), (Log{"field.char 120"}));
}

TEST_F(WindowInput, FocusMoves)
{
    field.focusable = true;
    button.focusable = true;

    window.setFocusLayer(&panel); // does not accept focus
    EXPECT_EQ(window.focusLayer(), nullptr);
    EXPECT_TRUE(take().empty());

    window.setFocusLayer(&field);
    EXPECT_EQ(take(), (Log{"field.becomeFocus"}));
    EXPECT_EQ(window.focusLayer(), &field);
    window.setFocusLayer(&field); // already focus: nobody is asked
    EXPECT_TRUE(take().empty());

    field.resigns = false;
    window.setFocusLayer(&button);
    // The current focus is asked first. As it refuses, the button is never asked and the focus
    // stays put.
    EXPECT_EQ(take(), (Log{"field.resignFocus"}));
    EXPECT_EQ(window.focusLayer(), &field);

    field.resigns = true;
    button.becomes = false;
    window.setFocusLayer(&button);
    EXPECT_EQ(take(), (Log{"field.resignFocus", "button.becomeFocus"}));
    // The field had already given up the focus when the button refused, and it does not get it
    // back, so nobody has it.
    EXPECT_EQ(window.focusLayer(), nullptr);

    // Through the layers.
    field.setFocused(true);
    EXPECT_EQ(window.focusLayer(), &field);
    button.setFocused(false); // not the focus: nothing
    EXPECT_EQ(window.focusLayer(), &field);
    take();
    field.setFocused(false);
    EXPECT_EQ(take(), (Log{"field.resignFocus"}));
    EXPECT_EQ(window.focusLayer(), nullptr);

    ProbeLayer loose("loose", &log, 0, 0, 10, 10);
    loose.focusable = true;
    loose.setFocused(true); // no window
    EXPECT_EQ(window.focusLayer(), nullptr);
    EXPECT_EQ(take(), (Log{}));
}

TEST_F(WindowInput, HoverIsRefreshedEveryFrameAndSeenByAncestors)
{
    // What each layer sees of the hover during its update.
    std::vector<std::string> seen;
    // The hook runs during the update pass, so it also shows that the hover is refreshed before
    // the layers update in the same frame.
    for (ProbeLayer* layer : {&root, &panel, &button, &field, &side}) {
        layer->onUpdate = [layer, &seen](Window* w) {
            if (layer->containsHoverLayer(w))
                seen.push_back(layer->name);
        };
    }
    moveTo(35, 35);
    window.renderFrame();
    EXPECT_EQ(window.hoverLayer(), &button);
    // The pass runs from parent to child, which gives this order. The root and panel count as
    // containing the hover because the button is below them; field and side do not.
    EXPECT_EQ(seen, (std::vector<std::string>{"root", "panel", "button"}));

    // Moving alone changes nothing until the next frame.
    seen.clear();
    moveTo(170, 50);
    EXPECT_EQ(window.hoverLayer(), &button);
    window.renderFrame();
    EXPECT_EQ(window.hoverLayer(), &side);
    EXPECT_EQ(seen, (std::vector<std::string>{"root", "side"}));

    // Without a window there is no hover to look up, and the answer is false.
    EXPECT_FALSE(panel.containsHoverLayer(nullptr));
}

TEST_F(WindowInput, ModifiersAndPositionsReachTheEvents)
{
    // Every kind with modifiers carries the sum given by the back end.
    button.takesMouse = true;
    moveTo(35, 35);
    window.mouseButton(0, true, 1, modifierShift | modifierControl | modifierAlt);
    window.mouseButton(0, false, 1, 0);
    window.mouseWheel(0, 1, modifierShift | modifierAlt);
    window.keyEvent(keyWordLeft, true, modifierControl | modifierShift);
    // Shift is 2, control 4 and alt 8, so the sums are 14 for all three, 10 for shift with alt and
    // 6 for control with shift. The key goes to the root because nothing has the focus.
    EXPECT_EQ(take(), (Log{"button.down b0 n1 m14", "button.up b0 n1 (0,0)", "button.wheel (0,1) m10",
                           "panel.wheel (0,1) m10", "root.wheel (0,1) m10",
                           "root.keyDown 63313 m6"}));
}

TEST_F(WindowInput, ReplacingTheRootDetachesTheOldTree)
{
    // Gives the old tree the focus, the hover and the capture at once, so the checks below show
    // that each of them is dropped.
    holdField();

    ProbeLayer other("other", &log, 0, 0, 200, 100);
    window.setRootLayer(&other);
    // The whole old tree leaves, the new root arrives; the focus goes without
    // resignFocus being asked.
    EXPECT_EQ(take(), (Log{"root.detached", "panel.detached", "button.detached", "field.detached",
                           "side.detached", "other.attached"}));
    for (Layer* layer : std::initializer_list<Layer*>{&root, &panel, &field, &side})
        EXPECT_EQ(layer->window, nullptr);
    EXPECT_EQ(other.window, &window);
    EXPECT_EQ(window.keyTarget(), &other);
    EXPECT_EQ(window.focusLayer(), nullptr);
    EXPECT_EQ(window.hoverLayer(), nullptr);
    EXPECT_EQ(window.captureLayer(), nullptr);
    EXPECT_TRUE(window.flags() & Window::redrawRequested);

    // With no root the key, the press and the frame must all be harmless, and the single note left
    // is that of the root going away.
    window.setRootLayer(nullptr);
    EXPECT_EQ(window.keyTarget(), nullptr);
    window.keyEvent('A', true, 0);
    window.mouseButton(0, true, 1, 0);
    window.renderFrame();
    EXPECT_EQ(take(), (Log{"other.detached"}));
}

TEST_F(WindowInput, LayersLeavingTheTreeDropTheirReferences)
{
    holdField();

    // Moving within the window detaches and attaches again; the focus is lost
    // without resignFocus.
    side.addChild(&field);
    // Detaching comes first even though the window is the same, and that step is what clears the
    // three references.
    EXPECT_EQ(take(), (Log{"field.detached", "field.attached"}));
    EXPECT_EQ(field.window, &window);
    EXPECT_EQ(window.focusLayer(), nullptr);
    EXPECT_EQ(window.hoverLayer(), nullptr);
    EXPECT_EQ(window.captureLayer(), nullptr);

    // Removing an ancestor of the focus clears it too.
    window.setFocusLayer(&field);
    // The field is now a child of side and leaves with it, so the window must notice a focus
    // anywhere below the removed layer.
    side.removeFromParent();
    EXPECT_EQ(window.focusLayer(), nullptr);
    EXPECT_EQ(field.window, nullptr);

    // A layer destroyed while attached leaves nothing behind.
    {
        // It covers the whole window and is the last child added, so the frame below makes it the
        // hover at (10, 10). It is destroyed at the closing brace while still attached.
        ProbeLayer brief("brief", &log, 0, 0, 200, 100);
        root.addChild(&brief);
        moveTo(10, 10);
        window.renderFrame();
        ASSERT_EQ(window.hoverLayer(), &brief);
    }
    EXPECT_EQ(window.hoverLayer(), nullptr);
}

TEST_F(WindowInput, ResetAndClearForgetTheInputState)
{
    // Both calls are run from the same held state, and holdField must succeed again after the
    // first one has wiped it.
    for (bool reset : {true, false}) {
        holdField();
        window.mouseWheel(0, 5, 0);
        // Cleared by hand so that the last check of the loop sees a request made by the call under
        // test and not one left from the setup.
        window.flagsForTesting() &= ~Window::redrawRequested;
        take();

        if (reset)
            window.resetInput();
        else
            window.clearInput();
        EXPECT_TRUE(take().empty()) << "no resignFocus";
        EXPECT_EQ(window.focusLayer(), nullptr);
        EXPECT_EQ(window.hoverLayer(), nullptr);
        EXPECT_EQ(window.captureLayer(), nullptr);
        EXPECT_EQ(window.buttons()[0], 0);
        // The mouse was at pixel (80, 40), which is x = -0.2 in world units, so a position left
        // over would not pass as 0.
        EXPECT_EQ(window.mousePosition().x, 0);
        EXPECT_EQ(window.pressPosition().x, 0);
        EXPECT_EQ(window.mouseMotion().x, 0);
        EXPECT_EQ(window.wheelMotion().y, 0);
        // This is where the two differ: resetInput asks for a redraw, clearInput does not.
        EXPECT_EQ(bool(window.flags() & Window::redrawRequested), reset);
    }
}

TEST(WindowCoordinates, ViewportGivesTheWorldPlane)
{
    RecordingWindow window(200, 100);
    EXPECT_FLOAT_EQ(window.aspect(), 2.0f);
    // One world unit is the height of the window, so the plane is always 1 high and as wide as the
    // aspect, here 2.
    EXPECT_FLOAT_EQ(window.pixelsPerUnit(), 100.0f);
    EXPECT_FLOAT_EQ(window.worldRect().x, -1.0f);
    EXPECT_FLOAT_EQ(window.worldRect().y, -0.5f);
    EXPECT_FLOAT_EQ(window.worldRect().width, 2.0f);
    EXPECT_FLOAT_EQ(window.worldRect().height, 1.0f);

    const struct {
        float px, py, x, y;
    } points[] = {{0, 0, -1, -0.5f}, {200, 100, 1, 0.5f}, {100, 50, 0, 0}, {50, 75, -0.5f, 0.25f}};
    // Worked example: pixel (50, 75) gives ((50 - 100) / 100, (75 - 50) / 100) = (-0.5, 0.25),
    // with y growing downwards. Each point is converted back as well.
    for (const auto& p : points) {
        const Vec2 world = window.pixelsToWorld(p.px, p.py);
        EXPECT_FLOAT_EQ(world.x, p.x);
        EXPECT_FLOAT_EQ(world.y, p.y);
        const Vec2 back = window.worldToPixels(p.x, p.y);
        EXPECT_FLOAT_EQ(back.x, p.px);
        EXPECT_FLOAT_EQ(back.y, p.py);
    }

    // The view matrix puts an eye-space point at depth 1 on its world point.
    const Vec2 projected = window.viewMatrix().projectPoint(Vec3(0.3f, -0.4f, -1.0f));
    EXPECT_NEAR(projected.x, 0.3f, 1e-6);
    EXPECT_NEAR(projected.y, -0.4f, 1e-6);
}

TEST(WindowCoordinates, ResizeFlagsTheRootAndAnEmptyAreaIsIgnored)
{
    RecordingWindow window(200, 100);
    Layer2D root;
    window.setRootLayer(&root);
    // Clears the layout flag left by attaching, so that finding it set below proves the resize did
    // it.
    root.layoutIfNeeded();
    window.setViewport(300, 100);
    EXPECT_TRUE(root.flags & Layer::needsLayout);
    EXPECT_FLOAT_EQ(window.aspect(), 3.0f);

    const Matrix4 before = window.projection();
    // An empty area has no usable aspect (0 / 0), so the last good aspect and projection are kept.
    window.setViewport(0, 0); // minimised
    EXPECT_FLOAT_EQ(window.aspect(), 3.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(window.projection().m[i], before.m[i]);
}

TEST(WindowCoordinates, WindowAndLocalPointsConvert)
{
    Log log;
    RecordingWindow window(200, 100);
    ProbeLayer root("root", &log, 0, 0, 200, 100);
    tesvara::test::coverWindowInPixels(root, 200, 100);
    ProbeLayer child("child", &log, 40, 20, 50, 50);
    child.bounds.x = 5; // scrolled content
    root.addChild(&child);

    // Detached: the zero point.
    EXPECT_EQ(child.windowToLocal(0.1f, 0.1f).x, 0.0f);
    EXPECT_EQ(child.localToWindow(3, 3).y, 0.0f);

    window.setRootLayer(&root);
    const Vec2 world = window.pixelsToWorld(50, 30);
    const Vec2 local = child.windowToLocal(world.x, world.y);
    // Through a perspective projection in single precision: within a
    // hundredth of a pixel.
    EXPECT_NEAR(local.x, 15.0f, 0.01);
    EXPECT_NEAR(local.y, 10.0f, 0.01);
    const Vec2 back = child.localToWindow(local.x, local.y);
    EXPECT_NEAR(back.x, world.x, 1e-4);
    EXPECT_NEAR(back.y, world.y, 1e-4);
}

TEST(WindowLifetime, DestructionDetachesOnlyItsOwnRoot)
{
    Log log;
    // The layers are declared ahead of the windows and so outlive them, even if the test ends
    // early.
    ProbeLayer root("root", &log, 0, 0, 200, 100);
    ProbeLayer child("child", &log, 0, 0, 10, 10);
    root.addChild(&child);

    auto first = std::make_unique<RecordingWindow>(200, 100);
    first->setRootLayer(&root);
    auto second = std::make_unique<RecordingWindow>(200, 100);
    second->setRootLayer(&root); // the next launch takes the root over
    log.clear();

    first.reset(); // the old window's deferred destruction
    EXPECT_TRUE(log.empty());
    // The root already belongs to the second window, so the first must check the owner before it
    // detaches anything.
    EXPECT_EQ(root.window, second.get());
    EXPECT_EQ(child.window, second.get());

    second.reset();
    // This window does own the root, so its destruction detaches the whole tree, parent first.
    EXPECT_EQ(log, (Log{"root.detached", "child.detached"}));
    EXPECT_EQ(root.window, nullptr);
    EXPECT_EQ(child.window, nullptr);
}

TEST(WindowLifetime, ARootDestroyedFirstLeavesNothingBehind)
{
    RecordingWindow window(200, 100);
    {
        Layer2D root;
        window.setRootLayer(&root);
    }
    // The layer's destructor has to clear the window's pointer, or the events below would reach a
    // destroyed object.
    EXPECT_EQ(window.root(), nullptr);
    EXPECT_EQ(window.keyTarget(), nullptr);
    // Forgets earlier drawing calls, so the empty sequence at the end speaks for the events and
    // the frame that follow.
    window.clearCalls();
    window.keyEvent('A', true, 0);
    window.charEvent('a');
    window.mouseButton(0, true, 1, 0);
    window.renderFrame();
    EXPECT_EQ(window.sequence(), "");
}

} // namespace
