// test-labels: perf-budgets threads
#include "platform/shim/raster/ArgbColor.h"
#include "platform/shim/raster/BandPool.h"
#include "platform/shim/raster/SpanKernels.h"
#include "platform/shim/raster/Rasterizer.h"
#include "platform/shim/raster/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;
using tesvara::test::TestCanvas;
using tesvara::test::TestMatrix;

namespace {

// Pictures with a translucent border and detail in every texel, so that any
// pixel drawn from a different sample position or blended twice shows.
std::vector<uint32_t> picture(int size, int seed)
{
    std::vector<uint32_t> texels(size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // A border three texels wide with alpha 96 around an opaque middle.
            uint32_t a = (x < 3 || y < 3 || x >= size - 3 || y >= size - 3) ? 96 : 255;
            // Each colour is scaled by the alpha, the form that the BlendOne and BlendInvSrcAlpha
            // pair in drawScene expects.
            texels[y * size + x] = packArgb(a, mul255((x * 7 + seed) & 255, a),
                                            mul255((y * 5 + x * seed) & 255, a), mul255(seed * 31 & 255, a));
        }
    return texels;
}

// A frame of the wall's kind of drawing: a tilted grid of bilinear pictures
// blended over, a tinted nearest-sampled one, a shaded additive band, a
// scissored block and quads reaching past every side of the frame. A
// recorded frame is drawn whole at its end, else each draw at once; bands 0
// leaves their number to the rasteriser.
std::vector<uint32_t> drawScene(int threads, int bands, bool recorded, SimdLevel level = SimdLevel::Scalar)
{
    TestCanvas canvas(320, 240);
    EXPECT_TRUE(canvas.raster.setSimdLevel(level));
    canvas.raster.setThreadCount(threads);
    canvas.raster.setBandCountForTesting(bands);
    if (recorded)
        canvas.raster.beginFrame();
    canvas.raster.clearViewport(ClearColor, 0xFF101418, 1.0f, 0);
    canvas.raster.blendEnable();
    canvas.raster.setSrcBlend(BlendOne);
    canvas.raster.setDestBlend(BlendInvSrcAlpha);
    canvas.raster.setTextureFilter(0, FilterBilinear);

    // Lives until the function returns, so the texel pointers given to setTexture stay valid even
    // when the draws wait for endFrame.
    std::vector<std::vector<uint32_t>> pictures;
    // Sides alternate between 37 and 64, so sizes that are and are not powers of two are both
    // sampled.
    for (int i = 0; i < 6; ++i)
        pictures.push_back(picture(i % 2 ? 64 : 37, i + 1));
    canvas.setWorld(TestMatrix::rotationY(0.5f) * TestMatrix::rotationX(-0.2f));
    for (int i = 0; i < 6; ++i) {
        const int size = i % 2 ? 64 : 37;
        canvas.raster.setTexture(0, TextureArgb8888, size, size, pictures[i].data());
        // Three columns starting at -0.9, -0.3 and 0.3 and two rows at -0.6 and 0.02; quads 0.58
        // wide and high leave narrow gaps between them.
        const float x0 = -0.9f + 0.6f * (i % 3), y0 = -0.6f + 0.62f * (i / 3);
        const Rasterizer::Vertex quad[4] = {
            {x0, y0 + 0.58f, 0, 0, 1, 0xFFFFFFFF}, {x0 + 0.58f, y0 + 0.58f, 0, 1, 1, 0xFFFFFFFF},
            {x0 + 0.58f, y0, 0, 1, 0, 0xFFFFFFFF}, {x0, y0, 0, 0, 0, 0xFFFFFFFF}};
        canvas.raster.drawQuad(quad);
    }

    canvas.setWorld(TestMatrix::identity());
    canvas.raster.setTextureFilter(0, FilterNearest);
    canvas.raster.setDiffuse(0xC0806040);
    // Runs past the left, right and bottom edges of the 320 by 240 frame, with fractional corners
    // on two sides.
    canvas.drawPixelRect(-20.5f, 150.25f, 340.0f, 260.0f, -0.1f, 0.0f, 1.3f, 1.0f);

    canvas.raster.setTexture(0, TextureNone, 0, 0, nullptr);
    // The source factor is still BlendOne, so the band is added to what is already there.
    canvas.raster.setDestBlend(BlendOne);
    const Rasterizer::Vertex band[4] = {
        {canvas.worldX(0), canvas.worldY(120), 0, 0, 0, 0xFF000000},
        {canvas.worldX(320), canvas.worldY(120), 0, 0, 0, 0xFF0000C0},
        {canvas.worldX(320), canvas.worldY(20), 0, 0, 0, 0xFF00C000},
        {canvas.worldX(0), canvas.worldY(20), 0, 0, 0, 0xFF000000}};
    canvas.raster.drawQuad(band);

    canvas.raster.blendDisable();
    canvas.raster.setScissor(100, 90, 150, 97);
    canvas.raster.scissorEnable();
    canvas.raster.setDiffuse(0xFFC04020);
    canvas.drawPixelRect(60, 30, 300, 230);
    canvas.raster.clearViewport(ClearColor, 0xFF00FF00, 1.0f, 0);
    if (recorded)
        canvas.raster.endFrame();

    // Copied out because the canvas, and its frame with it, ends with this function.
    const uint32_t* pixels = canvas.frame().pixels();
    return std::vector<uint32_t>(pixels, pixels + 320 * 240);
}

} // namespace

TEST(RasterBands, FrameIsTheSameBitForBitWhateverTheKernelBandsAndThreads)
{
    // The reference: scalar kernels, one thread, one band, each draw done at once.
    const std::vector<uint32_t> one = drawScene(1, 1, false);
    struct Case {
        int threads, bands;
    };
    // Covers fewer, as many and more bands than threads, and the rasteriser's own choice. With all
    // three kernel levels available, both ways of drawing make 54 comparisons.
    const Case cases[] = {{1, 1}, {1, 8}, {3, 1}, {3, 2}, {3, 3}, {3, 8}, {2, 0}, {3, 0}, {8, 0}};
    for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::Sse41, SimdLevel::Avx2}) {
        // A machine without one of the instruction sets passes on the levels it has.
        if (!simdLevelSupported(level))
            continue;
        for (bool recorded : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << simdLevelName(level) << ", " << c.threads << " threads, "
                                                << c.bands << " bands, recorded " << recorded);
                const std::vector<uint32_t> banded = drawScene(c.threads, c.bands, recorded, level);
                // Has to stop the test on a mismatch, since memcmp reads as many bytes as the
                // reference holds.
                ASSERT_EQ(banded.size(), one.size());
                EXPECT_EQ(std::memcmp(banded.data(), one.data(), one.size() * 4), 0);
            }
    }
}

TEST(RasterBands, RecordedDrawsWaitForTheFrameEndOrANewTarget)
{
    TestCanvas canvas(64, 48);
    canvas.raster.setThreadCount(3);
    canvas.raster.clearViewport(ClearColor, 0xFF000000, 1.0f, 0);
    // Outside a frame the clear is done at once and nothing is left pending.
    EXPECT_EQ(canvas.frame().pixel(10, 10), 0xFF000000u);
    EXPECT_EQ(canvas.raster.pendingDrawsForTesting(), 0u);

    canvas.raster.beginFrame();
    canvas.raster.clearViewport(ClearColor, 0xFF102030, 1.0f, 0);
    canvas.raster.setDiffuse(0xFFFFFFFF);
    canvas.drawPixelRect(8, 8, 24, 24);
    // A draw wholly outside the frame is not recorded.
    canvas.drawPixelRect(100, 100, 120, 120);
    // The clear and the first rectangle; the one at 100, 100 lies beyond the 64 by 48 frame.
    EXPECT_EQ(canvas.raster.pendingDrawsForTesting(), 2u);
    // Still the colour from before beginFrame, so recording has touched no pixel.
    EXPECT_EQ(canvas.frame().pixel(10, 10), 0xFF000000u);
    // Draws what was recorded but leaves the frame open, so the next clear is recorded again.
    canvas.raster.finish();
    EXPECT_TRUE(canvas.raster.inFrame());
    EXPECT_EQ(canvas.frame().pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.frame().pixel(40, 40), 0xFF102030u);

    canvas.raster.clearViewport(ClearColor, 0xFF405060, 1.0f, 0);
    // Taking the target away must first draw the waiting clear into the old buffer, which the
    // canvas still lets the test read.
    canvas.raster.setFrameBuffer(nullptr, 0, 0, 0);
    EXPECT_EQ(canvas.raster.pendingDrawsForTesting(), 0u);
    EXPECT_EQ(canvas.frame().pixel(10, 10), 0xFF405060u);
    canvas.raster.endFrame();
    EXPECT_FALSE(canvas.raster.inFrame());
}

TEST(RasterBands, ThreadCountStartsFromTheMachineAndIsClamped)
{
    Rasterizer raster;
    EXPECT_EQ(raster.threadCount(), std::min(BandPool::machineThreads(), Rasterizer::maxThreads));
    // Values out of range are pulled to the nearest limit, 1 or maxThreads.
    raster.setThreadCount(0);
    EXPECT_EQ(raster.threadCount(), 1);
    raster.setThreadCount(1000);
    EXPECT_EQ(raster.threadCount(), Rasterizer::maxThreads);
}

TEST(BandPool, EveryBandRunsOnceInEveryRun)
{
    // Many short runs back to back: a worker still busy with one run must
    // never take a band of the next.
    BandPool pool(4);
    EXPECT_EQ(pool.threadCount(), 4);
    // Built at its full size, because atomics can be neither copied nor moved and the vector could
    // not grow.
    std::vector<std::atomic<int>> counts(7);
    for (int run = 0; run < 2000; ++run) {
        // Cycles through 1 to 7 bands, so successive runs differ in size and a band taken from the
        // wrong run upsets the counts.
        const int bands = 1 + run % 7;
        // Relaxed order is enough for counting; the totals are read only after the last run has
        // returned.
        pool.run(bands, [&](int band) { counts[band].fetch_add(1, std::memory_order_relaxed); });
    }
    int total = 0;
    for (int band = 0; band < 7; ++band) {
        int expected = 0;
        // Band b belongs to the runs with more than b bands: band 0 to all 2000, band 6 to the 285
        // whose number leaves 6 when divided by 7.
        for (int run = 0; run < 2000; ++run)
            expected += band < 1 + run % 7;
        EXPECT_EQ(counts[band].load(), expected) << band;
        total += counts[band].load();
    }
    EXPECT_GT(total, 0);
}

TEST(BandPool, AWorkerWakingAsThePoolStopsStillStops)
{
    // The worker is held between taking the run's generation and checking for
    // the stop until the destructor has published the stop; it must still
    // leave, or the destructor waits for it for ever.
    auto pool = std::make_unique<BandPool>(2);
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    // The hook uses a raw pointer because unique_ptr's reset clears its own pointer before it
    // deletes the pool, so pool.get() would be null just when the hook asks for the stop.
    pool->setWakeHookForTesting([&, raw = pool.get()] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Only the first wake is held; later ones pass straight through.
            if (held)
                return;
            held = true;
        }
        changed.notify_all();
        while (!raw->stoppingForTesting())
            std::this_thread::yield();
    });
    std::atomic<int> runs{0};
    // A worker caught in the hook cannot leave it before the stop, so this returns only if the run
    // does not wait for that worker and the caller does both bands.
    pool->run(2, [&](int) { runs.fetch_add(1, std::memory_order_relaxed); });
    EXPECT_EQ(runs.load(), 2);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The pool must not go before the worker is in the hook, or the case would not arise. The
        // predicate also covers a notification sent before this wait began.
        changed.wait(lock, [&] { return held; });
    }
    // Must happen here: the mutex, condition and flag are declared after the pool and would
    // otherwise be destroyed before it while the hook may still use them. A worker that missed the
    // stop would show as a hang.
    pool.reset();
    EXPECT_FALSE(pool);
}

TEST(BandPool, OneThreadRunsOnTheCaller)
{
    BandPool pool(1);
    const std::thread::id caller = std::this_thread::get_id();
    // A plain int will do, since each band is expected on the calling thread.
    int runs = 0;
    pool.run(3, [&](int) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++runs;
    });
    EXPECT_EQ(runs, 3);
}
