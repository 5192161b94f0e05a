// The cost of one frame of the lower bar's thumbnail strip and of its wall
// scroller (update and draw by the software back end at 1024x768) for feeds
// of 1,000 and 10,000 loaded items, while the strip pages or the wall
// scrolls, so that every frame draws. Thumbnails are not loaded: the cells
// in view show the placeholder.
#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "render/ProbeLayer.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"
#include "support/WallTesting.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/ThumbstripLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/WallScroller.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tesvara;

namespace {

const int kWidth = 1024;
const int kHeight = 768;

// A software window of the benchmark's size with a root in pixels.
struct PixelWindow {
    PixelWindow() : window(boost::shared_ptr<Screen>(new test::FixedSizeScreen(kWidth, kHeight))), root("root", &log, 0, 0, kWidth, kHeight)
    {
        window.openFrameBuffer(kWidth, kHeight);
        window.setViewport(kWidth, kHeight);
        window.applyViewport();
        window.resetInput();
        test::coverWindowInPixels(root, kWidth, kHeight);
        window.setRootLayer(&root);
    }
    ~PixelWindow() { window.setRootLayer(nullptr); }

    WindowPixo window;
    std::vector<std::string> log;
    test::ProbeLayer root;
};

void BM_ThumbstripFrame(benchmark::State& state)
{
    ManualThreadQueue queue;
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    UIController* controller = UIController::instance();
    // The strip updates only while the detail view is shown.
    MainLayer& main = *controller->mainLayer();
    main.content.setDisplay(&main.content.detail, false);
    boost::shared_ptr<test::WallTestFeed> feed = test::makeWallTestFeed(static_cast<int>(state.range(0)));
    controller->setFeed(feed);
    queue.runUntilIdle();

    PixelWindow pixels;
    ThumbstripLayer strip;
    strip.anchor = Vec2(0.0f, 0.0f);
    strip.position = Vec3(190.0f, static_cast<float>(kHeight) - 101.0f, 0.0f);
    strip.setBounds(0.0f, 0.0f, static_cast<float>(kWidth) - 341.0f, 101.0f);
    pixels.root.addChild(&strip);
    // Into the middle of the feed, where cells lie on both sides of the view.
    const int middle = static_cast<int>(feed->items().size() / 2);
    controller->selectItem(feed->items()[middle], false);
    strip.setFeed(feed);
    pixels.window.renderFrame();
    queue.runUntilIdle();
    bool forward = true;
    for (auto _ : state) {
        // A page either way, so that every frame scrolls and draws.
        if (forward)
            strip.pageForward();
        else
            strip.pageBack();
        forward = !forward;
        pixels.window.requestRedraw();
        pixels.window.renderFrame();
        queue.runUntilIdle();
    }
    strip.removeFromParent();
    strip.setFeed(ContentFeed::Ptr());
    controller->clearSelection();
    controller->setFeed(ContentFeed::Ptr());
    main.content.setDisplay(nullptr, false);
    queue.runUntilIdle();
}

void BM_WallScrollerFrame(benchmark::State& state)
{
    ManualThreadQueue queue;
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    // The wall lays out in a window of its own, which is not drawn again.
    test::SoftwareWindow wallWindow(kWidth, kHeight);
    test::ClearingRoot wallRoot;
    WallLayer wall(nullptr);
    wallRoot.addChild(&wall);
    wallWindow.setRootLayer(&wallRoot);
    boost::shared_ptr<test::WallTestFeed> feed = test::makeWallTestFeed(static_cast<int>(state.range(0)));
    UIController::instance()->setFeed(feed);
    wall.setFeed(feed);
    wallWindow.renderFrame();
    queue.runUntilIdle();

    PixelWindow pixels;
    WallScroller scroller;
    scroller.setWall(&wall);
    scroller.position = Vec3(60.0f, static_cast<float>(kHeight) - 38.0f, 0.0f);
    scroller.setBounds(0.0f, 0.0f, static_cast<float>(kWidth) - 60.0f, 35.0f);
    pixels.root.addChild(&scroller);
    wall.targetScrollXForTesting() = wall.scrollXForTesting() = wall.contentWidth() / 2.0f;
    float direction = 1.0f;
    for (auto _ : state) {
        // The wall moves, so that every frame draws other dots.
        wall.scrollXForTesting() += 40.0f * direction;
        direction = -direction;
        pixels.window.requestRedraw();
        pixels.window.renderFrame();
        queue.runUntilIdle();
    }
    scroller.removeFromParent();
    wallWindow.setRootLayer(nullptr);
    UIController::instance()->setFeed(ContentFeed::Ptr());
    queue.runUntilIdle();
}

} // namespace

BENCHMARK(BM_ThumbstripFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WallScrollerFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
