// The memory the viewer holds while a user sweeps the wall of a local folder
// end to end twice with the arrow keys: a folder of 2,000 (and 10,000)
// 1280 x 960 JPEGs, the software back end at 1280 x 1024, a pause at every
// key until the pictures around the focus have loaded. Prints the peak
// resident size of the sweep against the goal of 300 MB, and the peak of the
// bitmap bytes the loader counts against its budget.
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "render/BitmapManager.h"
#include "render/LayerEvent.h"
#include "render/SoftwareRendering.h"
#include "sites/LocalFileContentFeed.h"
#include "support/ProcessMemory.h"
#include "support/SoftwareWindow.h"
#include "support/TestClock.h"
#include "support/TestImages.h"
#include "ui/viewer/ContentLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/viewer/WallLayer.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

const int kWidth = 1280;
const int kHeight = 1024;
const double kGoalMegabytes = 300.0;

// A line of /proc/self/status in kB; 0 when missing.
long statusKilobytes(const char* field)
{
    return static_cast<long>(tesvara::test::processStatusBytes(field) >> 10);
}

// The folder of `count` pictures, written once per run under the build tree.
std::string pictureFolder(int count)
{
    const std::string folder = std::string(TESVARA_BENCH_DIR) + "/wall-memory-" + std::to_string(count);
    const std::string last = folder + "/p" + std::to_string(count - 1) + ".jpg";
    struct stat info;
    if (::stat(last.c_str(), &info) == 0)
        return folder;
    ::mkdir(folder.c_str(), 0700);
    std::vector<std::vector<uint8_t>> pictures;
    for (uint8_t shade = 20; shade < 240; shade += 30)
        pictures.push_back(test::encodeSolidJpeg(1280, 960, test::Rgba{shade, 120, 200, 255}, 80));
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t>& bytes = pictures[i % pictures.size()];
        std::ofstream(folder + "/p" + std::to_string(i) + ".jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return folder;
}

void BM_WallSweepMemory(benchmark::State& state)
{
    // Headless: the null display's 1280 x 1024 monitor decides decode sizes.
    ::setenv("TESVARA_NULL_DISPLAY", "1", 1);
    shim::setNullDisplayMonitors({});
    // As the viewer runs without OpenGL: bitmaps allocated at texture size.
    setSoftwareRendering(1);
    const int count = static_cast<int>(state.range(0));
    const std::string folder = pictureFolder(count);

    ManualThreadQueue queue;
    test::TestClock clock;
    startBitmapLoader();
    BitmapManager& manager = BitmapManager::instance();
    manager.setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    test::SoftwareWindow window(kWidth, kHeight);
    std::unique_ptr<ContentLayer> content(new ContentLayer);
    window.setRootLayer(content.get());
    content->setDisplay(&content->wall, false);
    WallLayer& wall = content->wall;

    size_t peakBitmapBytes = 0;
    long peakResident = 0;
    // Frames of a tenth of a second until the loader has nothing left to do
    // (a user's pause at each key), at least three of them.
    auto pause = [&] {
        for (int i = 0;; ++i) {
            clock.step(0.1);
            window.renderFrame();
            queue.runUntilIdle();
            peakBitmapBytes = std::max(peakBitmapBytes, manager.cacheBytes());
            peakResident = std::max(peakResident, statusKilobytes("VmRSS"));
            bool busy = manager.inFlightCount() != 0 || manager.pendingCount() != 0;
            for (const WallLayer::LoaderSlot& slot : wall.loaderSlots())
                busy = busy || slot.cell;
            if (i >= 3 && !busy)
                return;
            if (busy)
                queue.waitForJobs(0.005);
        }
    };
    auto press = [&](uint32_t key) {
        window.keyEvent(key, true, 0);
        window.keyEvent(key, false, 0);
        pause();
    };

    for (auto _ : state) {
        auto feed = LocalFileContentFeed::create(pathToUrl(fromUtf8(folder)));
        UIController::instance()->setFeed(feed);
        pause();
        // The peak of the sweep alone, not of writing the pictures.
        tesvara::test::resetPeakResident();
        const int columns = (static_cast<int>(feed->items().size()) + 2) / 3 + 2;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < columns; ++i)
                press(keyRight);
            for (int i = 0; i < columns; ++i)
                press(keyLeft);
        }
        peakResident = std::max(peakResident, statusKilobytes("VmHWM"));
        UIController::instance()->clearSelection();
        UIController::instance()->setFeed(ContentFeed::Ptr());
        pause();
    }
    state.counters["peak_resident_mb"] = static_cast<double>(peakResident) / 1024.0;
    state.counters["goal_mb"] = kGoalMegabytes;
    state.counters["peak_bitmap_mb"] = static_cast<double>(peakBitmapBytes) / (1024.0 * 1024.0);
    state.counters["bitmap_budget_mb"] = static_cast<double>(manager.maxCacheBytes()) / (1024.0 * 1024.0);
    std::printf("%d pictures: peak resident %.0f MB (goal under %.0f MB), peak bitmap bytes %.0f MB\n", count,
                static_cast<double>(peakResident) / 1024.0, kGoalMegabytes,
                static_cast<double>(peakBitmapBytes) / (1024.0 * 1024.0));
    content->setDisplay(nullptr, false);
    window.setRootLayer(nullptr);
    content.reset();
    queue.runUntilIdle();
}

} // namespace

BENCHMARK(BM_WallSweepMemory)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
