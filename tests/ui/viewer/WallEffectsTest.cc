// test-labels: render-gl viewer-wall
// What the wall draws with shader effects at each effects level, on a
// recording window whose programs and render buffers log what they do.
#include "ui/viewer/WallLayer.h"

#include "render/Effect.h"
#include "render/RenderBuffer.h"
#include "support/PreferencesEnvironment.h"
#include "support/RecordingWindow.h"
#include "support/SoftwareFrame.h"
#include "support/WallTesting.h"
#include "ui/viewer/WallCell.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Registered while globals are initialised, so googletest sets the environment up before the first
// test and deletes the object itself.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

// Stands in for a shader: it records binding and deletion and drops parameters, so these tests can
// check when a program is used but not the values it was given.
class LoggingProgram : public GpuProgram {
public:
    // The log belongs to the window and is only borrowed here. The destructor writes to it too, so
    // each program has to be deleted before its window.
    LoggingProgram(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    ~LoggingProgram() override { log_->push_back(name_ + " deleted"); }
    void setParameter(const std::string&, float, float, float, float) override {}
    void setMatrixParameter(const std::string&, const Matrix4&) override {}
    void bind() override { log_->push_back(name_ + " bind"); }
    void unbind() override { log_->push_back(name_ + " unbind"); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class LoggingBuffer : public RenderBuffer {
public:
    // The index becomes part of the name, so the second buffer a window makes logs lines such as
    // "buffer2 bind". The borrowed log must outlive the buffer here as well.
    LoggingBuffer(int index, std::vector<std::string>* log) : name_("buffer" + std::to_string(index)), log_(log) {}
    ~LoggingBuffer() override { log_->push_back(name_ + " deleted"); }
    void bind() override { log_->push_back(name_ + " bind"); }
    void finish() override { log_->push_back(name_ + " finish"); }
    void unbind() override { log_->push_back(name_ + " unbind"); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// Runs the ARB profiles; render buffers when asked.
class EffectsWindow : public RecordingWindow {
public:
    // The level is set during construction, before a root layer can be attached, so the wall finds
    // it in place when it joins the window.
    EffectsWindow(int level, bool buffers) : RecordingWindow(1024, 768), buffers_(buffers) { setEffectsLevel(level); }

    bool supportsProgramProfile(const GpuProgramDefinition& definition) override
    {
        return definition.profile == "arbvp1" || definition.profile == "arbfp1";
    }
    GpuProgram* createGpuProgram(const GpuProgramDefinition& definition) override
    {
        // The effect's name is not known here: tell programs apart by their text.
        std::string name = definition.profile;
        // The first match wins, so a text holding both a background marker and "speed" is named
        // "bg". Editing a shader so that its marker disappears leaves the bare profile as its
        // name, and the log lines the tests look for no longer match.
        if (definition.text.find("viewInverse") != std::string::npos
            || definition.text.find("0.19611613") != std::string::npos)
            name = "bg";
        else if (definition.text.find("speed") != std::string::npos || definition.text.find("viewport") != std::string::npos)
            name = "blur";
        else if (definition.text.find("centre") != std::string::npos)
            name = "selection";
        else if (definition.text.find("0.06") != std::string::npos)
            name = "gradient";
        // The profile is appended to the name: a fragment program whose text has "centre" logs as
        // "selection:arbfp1". An unsupported profile gives null.
        return supportsProgramProfile(definition) ? new LoggingProgram(name + ":" + definition.profile, &log) : nullptr;
    }
    RenderBuffer* createRenderBuffer(int, int, bool multisample) override
    {
        EXPECT_FALSE(multisample);
        // Numbering starts at 1 and follows the order of creation, which the tests rely on to tell
        // the two buffers apart. When buffers are refused the counter does not move.
        return buffers_ ? new LoggingBuffer(++buffersMade, &log) : nullptr;
    }

    std::vector<std::string> log;
    int buffersMade = 0;

private:
    bool buffers_;
};

// Compares whole lines, so the program name, the profile and the action must all be spelled out.
bool logged(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

class WallEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerEffects();
        feed = boost::make_shared<WallTestFeed>();
        std::vector<ContentFeed::ItemPtr> list;
        for (int i = 0; i < 40; ++i) {
            auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
            item->setString(L"id", L"item" + std::to_wstring(i));
            item->setInt(L"contentType", 1);
            item->setStringList(L"thumbnailUrls", {});
            list.push_back(item);
        }
        feed->addItems(list, feed->url(), true);
        feed->markAllLoaded();
        // Kept so that tests can select items by their index in the feed.
        items = list;
    }

    void TearDown() override
    {
        if (window)
            detach();
        // Runs the jobs left by the teardown, such as the deletion of released bitmaps, while the
        // queue still exists.
        queue.runUntilIdle();
    }

    // A test that needs a second window calls detach() first. The frame is drawn before the cells
    // are given their 40 x 30 pictures, so those show from the next frame on.
    void attach(int level, bool buffers)
    {
        window.reset(new EffectsWindow(level, buffers));
        wall.reset(new WallLayer(nullptr));
        root.addChild(wall.get());
        window->setRootLayer(&root);
        UIController::instance()->setFeed(feed);
        wall->setFeed(feed);
        frame();
        for (WallCell* cell : wall->cells())
            cell->setThumbnail(Bitmap::create(40, 30));
    }

    void detach()
    {
        // The root layer goes first: leaving the window makes the wall delete its programs and
        // buffers, which write to the window's log as they go. The wall and then the window can be
        // destroyed after that.
        window->setRootLayer(nullptr);
        UIController::instance()->setFeed(ContentFeed::Ptr());
        wall.reset();
        window.reset();
    }

    void frame()
    {
        clock.step(1.0 / 30.0);
        // Asking for a redraw makes a wall at rest draw too, so a test can count calls per frame.
        // Thirty frames are one second of the test clock.
        window->requestRedraw();
        window->renderFrame();
        queue.runUntilIdle();
    }

    // Members are destroyed in reverse order, so the queue and the clock outlive the wall, the
    // window and the feed.
    ManualThreadQueue queue;
    TestClock clock{1.0e9};
    boost::shared_ptr<WallTestFeed> feed;
    std::vector<ContentFeed::ItemPtr> items;
    ClearingRoot root;
    std::unique_ptr<EffectsWindow> window;
    std::unique_ptr<WallLayer> wall;
};

} // namespace

TEST_F(WallEffectsTest, LevelOneDrawsNoEffectAndLevelTwoTheGradient)
{
    // Buffers are on offer here, so their absence below comes from the level alone.
    attach(Window::effectsNone, true);
    wall->setSelection(items[2]);
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_FALSE(wall->backgroundEffect() || wall->blurEffect() || wall->selectionEffect() || wall->blurBuffer());
    EXPECT_TRUE(window->log.empty());
    EXPECT_TRUE(window->callsOf(DrawCall::drawRect2D).empty());
    EXPECT_TRUE(window->callsOf(DrawCall::drawRenderBuffer).empty());
    detach();

    attach(2, true);
    // Drops the calls of the frame drawn by attach(), leaving exactly one frame to count.
    window->clearCalls();
    frame();
    ASSERT_TRUE(wall->backgroundEffect());
    EXPECT_EQ(wall->backgroundEffect()->techniqueName(), "OpenGL");
    EXPECT_FALSE(wall->blurBuffer()) << "buffers only at level 3";
    const auto rects = window->callsOf(DrawCall::drawRect2D);
    ASSERT_EQ(rects.size(), 1u);
    // At this level the rectangle is fixed; at the full level it moves with the camera.
    EXPECT_EQ(rects[0].values, (std::vector<float>{-1, -1, 1, 1}));
}

TEST_F(WallEffectsTest, WithoutRenderBuffersOnlyTheBackgroundIsDrawn)
{
    attach(Window::effectsAll, false);
    ASSERT_TRUE(wall->backgroundEffect());
    EXPECT_FALSE(wall->blurEffect() || wall->selectionEffect());
    wall->setSelection(items[2]);
    // A held button and a far jump would bring on the blur, and the selection the glow, so drawing
    // neither is down to the refused buffers.
    window->mouseButton(0, true, 1, 0);
    wall->setSelection(items[30]);
    window->clearCalls();
    window->log.clear();
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(window->callsOf(DrawCall::drawRenderBuffer).empty());
    const auto rects = window->callsOf(DrawCall::drawRect2D);
    ASSERT_EQ(rects.size(), 20u);
    // The rectangle is placed relative to the camera: with a scroll of 100 its left edge is at
    // -19900. No frame follows the last one, so the wall still has the scroll it was drawn with.
    EXPECT_EQ(rects.back().values[0], wall->scrollX() - 20000.0f);
    EXPECT_EQ(rects.back().values[3], wall->scrollY() + 3500.0f);
    // The background replaces what is under it, between its program's binds.
    EXPECT_TRUE(logged(window->log, "bg:arbvp1 bind"));
    EXPECT_TRUE(logged(window->log, "bg:arbfp1 unbind"));
    window->mouseButton(0, false, 1, 0);
}

TEST_F(WallEffectsTest, TheGlowFollowsTheFocusAndTheBlurTheHeldButton)
{
    attach(Window::effectsAll, true);
    ASSERT_TRUE(wall->blurEffect() && wall->selectionEffect());
    // The blur's buffer is made first and the glow's second, hence "buffer1" and "buffer2" below.
    EXPECT_EQ(window->buffersMade, 2);
    wall->setSelection(items[2]);
    for (int i = 0; i < 40; ++i)
        frame();
    // The glow: the focused cell's picture into the selection buffer, then
    // that buffer through the selection program over the window.
    window->clearCalls();
    window->log.clear();
    frame();
    // One buffer drawn means the glow alone; a blur would add another.
    EXPECT_EQ(window->callsOf(DrawCall::drawRenderBuffer).size(), 1u);
    EXPECT_TRUE(logged(window->log, "buffer2 bind"));
    EXPECT_TRUE(logged(window->log, "buffer2 finish"));
    EXPECT_TRUE(logged(window->log, "selection:arbfp1 bind"));
    EXPECT_FALSE(logged(window->log, "buffer1 bind")) << "no blur at rest";
    const auto alphas = window->callsOf(DrawCall::setAlpha);
    EXPECT_TRUE(std::any_of(alphas.begin(), alphas.end(), [](const DrawCall& c) { return c.values[0] == 0.8f; }))
        << "the frame at 0.8 with the glow";

    // Held button and a far jump: the blur builds up while the camera lags.
    window->mouseButton(0, true, 1, 0);
    wall->setSelection(items[35]);
    float previous = wall->blurAmount();
    bool blurred = false;
    for (int i = 0; i < 30; ++i) {
        // Cleared for each frame, so that "drawn" speaks of this frame only.
        window->log.clear();
        frame();
        EXPECT_GE(wall->blurAmount(), previous);
        previous = wall->blurAmount();
        const bool drawn = logged(window->log, "buffer1 bind");
        // Holding the button is not enough: the wall is drawn through the blur buffer only while
        // its speed is above 0.05.
        EXPECT_EQ(drawn, wall->wallSpeed() > 0.05f) << "frame " << i;
        if (drawn) {
            blurred = true;
            EXPECT_TRUE(logged(window->log, "buffer1 finish"));
            EXPECT_TRUE(logged(window->log, "blur:arbfp1 bind"));
        }
    }
    EXPECT_TRUE(blurred);
    // Each frame of 1/30 s closes 0.25/30 of the remaining gap to 1. From 0, thirty frames leave
    // 0.99167^30, about 0.778, of the gap, so the strength is about 0.222.
    EXPECT_NEAR(wall->blurAmount(), 1 - std::pow(1 - 0.25 / 30, 30), 0.01);
    // The camera catches up: no blur even with the button held.
    for (int i = 0; i < 300; ++i)
        frame();
    window->log.clear();
    frame();
    EXPECT_FALSE(logged(window->log, "buffer1 bind"));
    // Released: the strength dies away.
    window->mouseButton(0, false, 1, 0);
    const float held = wall->blurAmount();
    frame();
    EXPECT_LT(wall->blurAmount(), held);

    // Leaving the window deletes programs and buffers.
    window->log.clear();
    // The wall and the window both still exist here, so the deletions logged come from leaving the
    // window and not from a destructor of the wall.
    window->setRootLayer(nullptr);
    EXPECT_FALSE(wall->backgroundEffect() || wall->blurEffect() || wall->selectionEffect());
    EXPECT_TRUE(logged(window->log, "buffer1 deleted"));
    EXPECT_TRUE(logged(window->log, "buffer2 deleted"));
    EXPECT_TRUE(logged(window->log, "bg:arbvp1 deleted"));
    EXPECT_TRUE(logged(window->log, "selection:arbfp1 deleted"));
}
