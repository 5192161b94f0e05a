// test-labels: render-window perf-budgets
#include "render/ProbeLayer.h"
#include "render/Window.h"
#include "support/PlatformTesting.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::DrawCall;
using tesvara::test::ProbeLayer;
using tesvara::test::RecordingWindow;
using tesvara::test::TestClock;

namespace {

typedef std::vector<std::string> Log;

bool sameMatrix(const Matrix4& a, const Matrix4& b)
{
    for (int i = 0; i < 16; ++i) {
        if (a.m[i] != b.m[i])
            return false;
    }
    return true;
}

void drawUnitQuad(Window* window)
{
    window->drawQuad(Quad::fromRect(Rect(0, 0, 1, 1), 0));
}

TEST(WindowFrame, NothingHappensWithoutARoot)
{
    TestClock clock(1000.0);
    RecordingWindow window(200, 100);
    clock.step(0.5);
    window.renderFrame();
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(window.lastFrameTime(), 1000.0);
}

TEST(WindowFrame, TimeStepIsCappedAboveOnly)
{
    TestClock clock(1000.0);
    RecordingWindow window(200, 100); // resetInput starts the clock
    Layer2D root;
    window.setRootLayer(&root);

    const struct {
        double step;
        double expected;
    } steps[] = {{0.25, 0.25}, {5.0, 1.0}, {1.0, 1.0}, {-2.0, -2.0}, {0.0, 0.0}};
    for (const auto& s : steps) {
        clock.set(clock.now() + s.step);
        window.renderFrame();
        EXPECT_DOUBLE_EQ(window.timeStep(), s.expected) << s.step;
        EXPECT_EQ(window.lastFrameTime(), clock.now());
    }
}

TEST(WindowFrame, DrawsOnlyAfterARedrawRequest)
{
    TestClock clock;
    Log log;
    RecordingWindow window(200, 100);
    ProbeLayer root("root", &log, 0, 0, 200, 100);
    int updates = 0;
    root.onUpdate = [&updates](Window*) { ++updates; };
    window.setRootLayer(&root);

    window.renderFrame(); // show and the new root asked for one
    EXPECT_EQ(window.sequence(), "beginFrame setAlpha endFrame");

    // No request: update and layout run, nothing is drawn.
    window.clearCalls();
    log.clear();
    root.setNeedsLayout();
    window.renderFrame();
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(log, (Log{"root.layout"}));
    EXPECT_EQ(window.sequence(), "");

    // A request draws exactly one frame, however often it was made.
    window.requestRedraw();
    window.requestRedraw();
    window.renderFrame();
    window.renderFrame();
    EXPECT_EQ(window.sequence(), "beginFrame setAlpha endFrame");

    // A request made while drawing (an animation) is for the next frame.
    window.clearCalls();
    int frames = 0;
    root.onDraw = [&frames](Window* w) {
        if (++frames < 3)
            w->requestRedraw();
    };
    window.requestRedraw();
    for (int i = 0; i < 5; ++i)
        window.renderFrame();
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(window.callsOf(DrawCall::beginFrame).size(), 3u);
    EXPECT_EQ(window.callsOf(DrawCall::endFrame).size(), 3u);
}

TEST(WindowFrame, UpdatePassSkipsHiddenLayersUnlessTheyNeedLayout)
{
    TestClock clock;
    Log log;
    RecordingWindow window(200, 100);
    ProbeLayer root("root", &log, 0, 0, 200, 100);
    ProbeLayer a("a", &log, 0, 0, 10, 10), a1("a1", &log, 0, 0, 1, 1);
    ProbeLayer b("b", &log, 0, 0, 10, 10), b1("b1", &log, 0, 0, 1, 1);
    ProbeLayer c("c", &log, 0, 0, 10, 10);
    root.addChild(&a);
    a.addChild(&a1);
    root.addChild(&b);
    b.addChild(&b1);
    root.addChild(&c);
    for (ProbeLayer* layer : {&root, &a, &a1, &b, &b1, &c})
        layer->onUpdate = [layer](Window*) { layer->note("update"); };
    window.setRootLayer(&root);
    log.clear();

    // The first frame lays out everything, depth first, each right after its
    // update.
    window.renderFrame();
    EXPECT_EQ(log, (Log{"root.update", "root.layout", "a.update", "a.layout", "a1.update",
                        "a1.layout", "b.update", "b.layout", "b1.update", "b1.layout", "c.update",
                        "c.layout"}));
    log.clear();

    a.flags |= Layer::hidden;
    b.flags |= Layer::hidden;
    b.setNeedsLayout();
    window.renderFrame();
    EXPECT_EQ(log, (Log{"root.update", "b.update", "b.layout", "b1.update", "c.update"}));
    EXPECT_FALSE(b.flags & (Layer::needsLayout | Layer::childNeedsLayout | Layer::inLayout));
    EXPECT_FALSE(root.flags & Layer::childNeedsLayout);
}

TEST(WindowFrame, InputStateRollsOverAtTheEndOfAFrame)
{
    TestClock clock;
    RecordingWindow window(200, 100);
    Layer2D root;
    window.setRootLayer(&root);
    window.mouseButton(1, true, 1, 0);
    window.mouseMove(0.25f, 0.125f, 0);
    window.mouseMove(0.5f, 0.0f, 0);
    window.mouseWheel(0, 5, 0);
    EXPECT_FLOAT_EQ(window.mouseMotion().x, 0.5f);
    EXPECT_FLOAT_EQ(window.mouseMotion().y, 0.0f);
    EXPECT_EQ(window.previousButtons()[1], 0);

    window.renderFrame();
    EXPECT_EQ(window.previousButtons()[1], 1);
    EXPECT_EQ(window.buttons()[1], 1);
    EXPECT_EQ(window.mouseMotion().x, 0);
    EXPECT_EQ(window.wheelMotion().y, 0);
    EXPECT_FLOAT_EQ(window.mousePosition().x, 0.5f);
}

TEST(WindowDrawPass, AlphaAccumulatesThroughTheTree)
{
    TestClock clock;
    Log log;
    RecordingWindow window(200, 100);
    ProbeLayer root("root", &log, 0, 0, 200, 100);
    ProbeLayer panel("panel", &log, 0, 0, 100, 100);
    ProbeLayer inner("inner", &log, 0, 0, 50, 50);
    ProbeLayer faint("faint", &log, 0, 0, 50, 50);
    ProbeLayer underFaint("underFaint", &log, 0, 0, 50, 50);
    ProbeLayer hidden("hidden", &log, 0, 0, 50, 50);
    root.addChild(&panel);
    panel.addChild(&inner);
    root.addChild(&faint);
    faint.addChild(&underFaint);
    root.addChild(&hidden);
    panel.alpha = 0.5f;
    inner.alpha = 0.5f;
    faint.alpha = 0.005f;      // drawn: 0.005 is above one step of 1/255
    underFaint.alpha = 0.5f;   // 0.0025 accumulated: not drawn
    hidden.flags |= Layer::hidden;

    panel.onDraw = drawUnitQuad;
    inner.onDraw = [](Window* w) {
        drawUnitQuad(w);
        w->setAlpha(0.5f);
        drawUnitQuad(w);
        w->setColor(1.0f, 0.5f, 0.0f, 0.5f);
        drawUnitQuad(w);
    };
    float innerAlpha = -1.0f;
    inner.onDrawAfter = [&innerAlpha](Window* w) { innerAlpha = w->alpha(); };
    panel.onDrawAfter = [](Window* w) {
        // Back to the panel's own alpha after the children.
        w->setAlpha(1.0f);
        drawUnitQuad(w);
    };
    faint.onDraw = drawUnitQuad;
    underFaint.onDraw = drawUnitQuad;
    hidden.onDraw = drawUnitQuad;
    window.setRootLayer(&root);
    window.renderFrame();

    const std::vector<DrawCall> quads = window.callsOf(DrawCall::drawQuad);
    const float expected[][4] = {
        {0.5f, 0.5f, 0.5f, 0.5f},         // panel
        {0.25f, 0.25f, 0.25f, 0.25f},     // inner
        {0.125f, 0.125f, 0.125f, 0.125f}, // inner after setAlpha(0.5)
        {0.125f, 0.0625f, 0.0f, 0.125f},  // inner after setColor(1, 0.5, 0, 0.5)
        {0.5f, 0.5f, 0.5f, 0.5f},         // panel after its children
        {0.005f, 0.005f, 0.005f, 0.005f}, // faint
    };
    ASSERT_EQ(quads.size(), 6u);
    for (size_t i = 0; i < quads.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(quads[i].color[c], expected[i][c]) << "quad " << i << " channel " << c;
    }
    EXPECT_EQ(innerAlpha, 0.25f);
    EXPECT_EQ(window.alpha(), 1.0f);
}

TEST(WindowDrawPass, MatrixIsLoadedLazilyOncePerPushAndPop)
{
    TestClock clock;
    Log log;
    RecordingWindow window(200, 100);
    ProbeLayer root("root", &log, 0, 0, 200, 100);
    tesvara::test::coverWindowInPixels(root, 200, 100);
    ProbeLayer a("a", &log, 20, 10, 100, 50);
    ProbeLayer b("b", &log, 5, 5, 50, 20);
    ProbeLayer c("c", &log, 3, 4, 10, 10);
    root.addChild(&a);
    a.addChild(&b);
    b.addChild(&c);

    Matrix4 widgetMatrix;
    a.onDraw = [](Window* w) {
        drawUnitQuad(w);
        drawUnitQuad(w);
        w->flushMatrix();
    };
    a.onDrawAfter = drawUnitQuad;
    c.onDraw = [&widgetMatrix](Window* w) {
        drawUnitQuad(w);
        // A widget's own matrix pair inside its draw.
        widgetMatrix = w->topMatrix();
        widgetMatrix.translate(7, 0, 0);
        w->pushMatrix(widgetMatrix);
        drawUnitQuad(w);
        w->popMatrix();
        drawUnitQuad(w);
    };
    window.setRootLayer(&root);
    window.renderFrame();

    // One setAlpha per drawn layer; the matrix only where something is drawn.
    EXPECT_EQ(window.sequence(),
              "beginFrame setAlpha setAlpha loadMatrix drawQuad drawQuad setAlpha setAlpha "
              "loadMatrix drawQuad loadMatrix drawQuad loadMatrix drawQuad loadMatrix drawQuad "
              "endFrame");

    const Matrix4 identity;
    const std::vector<DrawCall> loads = window.callsOf(DrawCall::loadMatrix);
    ASSERT_EQ(loads.size(), 5u);
    EXPECT_TRUE(sameMatrix(loads[0].matrix, a.windowTransform(identity)));
    EXPECT_TRUE(sameMatrix(loads[1].matrix, c.windowTransform(identity)));
    EXPECT_TRUE(sameMatrix(loads[2].matrix, widgetMatrix));
    EXPECT_TRUE(sameMatrix(loads[3].matrix, c.windowTransform(identity)));
    EXPECT_TRUE(sameMatrix(loads[4].matrix, a.windowTransform(identity)));
    // Each quad is drawn with the matrix of its layer or widget.
    const std::vector<DrawCall> quads = window.callsOf(DrawCall::drawQuad);
    const Matrix4 expected[] = {loads[0].matrix, loads[0].matrix, loads[1].matrix,
                                widgetMatrix,    loads[1].matrix, loads[0].matrix};
    ASSERT_EQ(quads.size(), 6u);
    for (size_t i = 0; i < quads.size(); ++i)
        EXPECT_TRUE(sameMatrix(quads[i].matrix, expected[i])) << "quad " << i;

    // The stack is back to its base.
    ASSERT_EQ(window.matrixStack().size(), 1u);
    EXPECT_TRUE(window.matrixStack()[0].isIdentity());
}

} // namespace

TEST(WindowFrame, ATickWithNothingMovingSkipsTheUpdatePass)
{
    TestClock clock(1000.0);
    RecordingWindow window(200, 100);
    Log log;
    ProbeLayer root("root", &log, 0, 0, 200, 100);
    int updates = 0;
    bool waiting = false;
    root.onUpdate = [&](Window* w) {
        ++updates;
        if (waiting)
            w->requestUpdate();
    };
    window.setRootLayer(&root);
    // A tick: the pass unless it is skipped, as the back end does.
    auto tick = [&] {
        clock.step(1.0 / 128.0);
        if (!window.skipQuietTick())
            window.renderFrame();
    };
    tick();
    ASSERT_EQ(1, updates); // the new root's first frame draws
    tick();
    ASSERT_EQ(2, updates); // drew nothing: quiet from here
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(2, updates);
    // The frame clock still steps one tick at a time.
    EXPECT_EQ(1000.0 + 12.0 / 128.0, window.lastFrameTime());
    EXPECT_EQ(1.0 / 128.0, window.timeStep());

    // Each of these brings back the pass at the next tick (and one more
    // after a frame it drew), then quiet again.
    const std::vector<std::pair<std::string, std::function<void()>>> wakers = {
        {"mouse move", [&] { window.mouseMove(0.1f, 0.1f, 0); }},
        {"button", [&] { window.mouseButton(0, true, 1, 0); window.mouseButton(0, false, 1, 0); }},
        {"wheel", [&] { window.mouseWheel(0.0f, 5.0f, 0); }},
        {"key", [&] { window.keyEvent(65, true, 0); }},
        {"character", [&] { window.charEvent(65); }},
        {"resize", [&] { window.setViewport(300, 100); }},
        {"layout", [&] { root.setNeedsLayout(); }},
        {"update", [&] { window.requestUpdate(); }},
    };
    for (const auto& waker : wakers) {
        updates = 0;
        waker.second();
        tick();
        EXPECT_EQ(1, updates) << waker.first;
        tick();
        const int settled = updates;
        for (int i = 0; i < 5; ++i)
            tick();
        EXPECT_EQ(settled, updates) << waker.first;
    }
    // A redraw draws a frame, and the pass after it finds nothing moving.
    updates = 0;
    window.requestRedraw();
    tick();
    tick();
    tick();
    EXPECT_EQ(2, updates);

    // A layer waiting on the clock keeps every tick.
    updates = 0;
    waiting = true;
    window.requestUpdate();
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(5, updates);
    waiting = false;
    tick();
    tick();
    EXPECT_EQ(6, updates);

    // At rest, one pass every quarter of a second (32 ticks) all the same.
    updates = 0;
    for (int i = 0; i < 100; ++i)
        tick();
    EXPECT_EQ(3, updates);
}
