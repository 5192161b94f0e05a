// The cost of one frame of the wall (update and draw by the software back
// end at 1024x768) for feeds of 1,000 and 10,000 items while the camera
// moves, so that every frame draws. Thumbnails are not loaded: the cells in
// view show the placeholder.
#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/WallLayer.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <ctime>
#include <vector>

using namespace tesvara;

namespace {

const int kWidth = 1024;
const int kHeight = 768;

boost::shared_ptr<ContentFeed> makeFeed(int count)
{
    boost::shared_ptr<ContentFeed> feed = boost::make_shared<ContentFeed>(ContentSourceRss, L"http://127.0.0.1/bench");
    std::vector<ContentFeed::ItemPtr> items;
    for (int i = 0; i < count; ++i) {
        auto item = boost::make_shared<ContentItem>(boost::weak_ptr<ContentFeed>(feed));
        item->setString(L"id", L"item" + std::to_wstring(i));
        item->setInt(L"contentType", 1);
        items.push_back(item);
    }
    feed->addItems(items, feed->url(), true);
    feed->markAllLoaded();
    return feed;
}

void BM_WallFrame(benchmark::State& state)
{
    ManualThreadQueue queue;
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    test::SoftwareWindow window(kWidth, kHeight);
    test::ClearingRoot root;
    WallLayer wall(nullptr);
    root.addChild(&wall);
    window.setRootLayer(&root);

    boost::shared_ptr<ContentFeed> feed = makeFeed(static_cast<int>(state.range(0)));
    UIController::instance()->setFeed(feed);
    wall.setFeed(feed);
    window.renderFrame();
    // Into the middle of the feed, where cells lie on both sides of the view.
    wall.targetScrollXForTesting() = wall.scrollXForTesting() = wall.contentWidth() / 2.0f;
    float direction = 1.0f;
    for (auto _ : state) {
        // Keep the camera moving so that every frame updates and draws.
        wall.targetScrollXForTesting() += 40.0f * direction;
        direction = -direction;
        window.requestRedraw();
        window.renderFrame();
        queue.runUntilIdle();
    }
    window.setRootLayer(nullptr);
    UIController::instance()->setFeed(boost::shared_ptr<ContentFeed>());
}

// One tick of the 10 ms render timer on a wall of 200 items at rest: the
// whole update pass as every tick once ran it (argument 0), or the tick as
// the back end runs it now (1), which returns at once when nothing moves.
// The counter "core_percent" is the share of one core at 100 ticks a second.
void BM_WallTickAtRest(benchmark::State& state)
{
    ManualThreadQueue queue;
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    test::SoftwareWindow window(kWidth, kHeight);
    test::ClearingRoot root;
    WallLayer wall(nullptr);
    root.addChild(&wall);
    window.setRootLayer(&root);
    boost::shared_ptr<ContentFeed> feed = makeFeed(200);
    UIController::instance()->setFeed(feed);
    wall.setFeed(feed);
    // Until the wall has come to rest.
    for (int i = 0; i < 2000 && !window.skipQuietTick(); ++i) {
        window.renderFrame();
        queue.runUntilIdle();
    }
    const bool skipping = state.range(0) != 0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        if (!skipping || !window.skipQuietTick())
            window.renderFrame();
        queue.runUntilIdle();
    }
    const double cpuSecondsPerTick =
        static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / static_cast<double>(state.iterations());
    state.counters["core_percent"] = cpuSecondsPerTick * 100.0 * 100.0;
    window.setRootLayer(nullptr);
    UIController::instance()->setFeed(boost::shared_ptr<ContentFeed>());
}

} // namespace

BENCHMARK(BM_WallFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WallTickAtRest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
