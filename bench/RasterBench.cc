#include "platform/shim/raster/ArgbColor.h"
#include "platform/shim/raster/FrameBuffer.h"
#include "platform/shim/raster/Rasterizer.h"
#include "ProcessCpuTime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace tesvara::shim;
using tesvara::bench::processCpuSeconds;

namespace {

constexpr int frameWidth = 1280;
constexpr int frameHeight = 800;
constexpr int columns = 10;
constexpr int rows = 6;
constexpr int textureSize = 256;

struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Matrix operator*(const Matrix& o) const
    {
        Matrix r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += m[4 * k + row] * o.m[4 * c + k];
                r.m[4 * c + row] = sum;
            }
        return r;
    }
};

Matrix translation(float x, float y, float z)
{
    Matrix r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix rotationY(float radians)
{
    Matrix r;
    r.m[0] = r.m[10] = std::cos(radians);
    r.m[8] = std::sin(radians);
    r.m[2] = -r.m[8];
    return r;
}

// The viewer window's frustum with the software back end's half-pixel shift.
Matrix windowProjection()
{
    const float n = 0.001f, f = 100.0f, d = n * frameHeight / frameWidth;
    Matrix p;
    p.m[0] = 1.0f;
    p.m[5] = -n / d;
    p.m[10] = -(f + n) / (f - n);
    p.m[11] = -1.0f;
    p.m[14] = -2 * f * n / (f - n);
    p.m[15] = 0.0f;
    const float shift = 0.5f / (frameWidth / 2.0f);
    return p * translation(-shift, -shift, 0.0f);
}

// The stream layout and vertex of the software back end: u, v, x, y, z.
const uint8_t streamDefinition[16] = {0x00, 0x00, 0x00, 0x20, 0x05, 0x02, 0x00, 0x00,
                                      0x00, 0x03, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0xFF};
struct StreamVertex {
    float u, v, x, y, z;
};

// Bytes per second that memcpy copies from one frame-sized buffer to another,
// the best of a few rounds.
double memcpyFrameRate()
{
    const size_t bytes = size_t(frameWidth) * frameHeight * 4;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    using Clock = std::chrono::steady_clock;
    double best = 0.0;
    for (int round = 0; round < 5; ++round) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 20; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        best = std::max(best, 20.0 * bytes / std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// A wall of 60 thumbnails turned away from the viewer, each its own texture,
// drawn premultiplied over a cleared frame as the back end draws them, as
// one recorded frame.
// Arguments: threads (0: as many as the machine gives) and instructions
// (0 scalar, 1 SSE4.1, 2 AVX2, 3 the best the CPU runs). Counters: fps;
// cpu_fps, frames per CPU-second of the process (all its threads), which
// compares kernels even on a machine others load; and of_memcpy = bytes
// written per second (the clear and the quads' pixels)
// over the rate at which one thread copies a frame. memcpy copies from cache
// to cache; the frame step samples 60 textures of 256 KB each besides.
void BM_WallFrame(benchmark::State& state)
{
    boost::shared_ptr<FrameBuffer> frame = FrameBuffer::open(frameWidth, frameHeight);
    Rasterizer raster;
    if (state.range(0) > 0)
        raster.setThreadCount(static_cast<int>(state.range(0)));
    const SimdLevel level = state.range(1) == 3 ? bestSimdLevel() : static_cast<SimdLevel>(state.range(1));
    if (!raster.setSimdLevel(level)) {
        state.SkipWithError("the CPU lacks these instructions");
        return;
    }
    raster.setFrameBuffer(frame->pixels(), frame->pitch(), frameWidth, frameHeight);
    raster.setViewport(0, 0, frameWidth, frameHeight);
    const Matrix projection = windowProjection();
    raster.setProjectionTransformMatrix(projection.m);
    const Matrix world = translation(0.0f, 0.0f, -1.15f) * rotationY(0.45f);
    raster.setWorldTransformMatrix(world.m);
    raster.setStreamDefinition(streamDefinition, sizeof streamDefinition);
    raster.setTextureFilter(0, FilterBilinear);
    raster.blendEnable();
    raster.setSrcBlend(BlendOne);
    raster.setDestBlend(BlendInvSrcAlpha);
    raster.setDiffuse(0xFFFFFFFF);

    std::vector<std::vector<uint32_t>> textures(columns * rows);
    for (size_t i = 0; i < textures.size(); ++i) {
        textures[i].resize(textureSize * textureSize);
        for (int y = 0; y < textureSize; ++y)
            for (int x = 0; x < textureSize; ++x) {
                // Opaque picture with a translucent rounded border.
                bool edge = x < 8 || y < 8 || x >= textureSize - 8 || y >= textureSize - 8;
                uint32_t a = edge ? 128 : 255;
                textures[i][y * textureSize + x] =
                    packArgb(a, mul255((x + i * 16) & 255, a), mul255(y, a), mul255(i * 4, a));
            }
    }

    const float cell = 0.3f, size = 0.27f;
    std::vector<StreamVertex> quads;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            float x0 = (c - columns / 2.0f) * cell, y0 = (r - rows / 2.0f) * cell;
            float x1 = x0 + size, y1 = y0 + size;
            quads.push_back({0, 1, x0, y1, 0});
            quads.push_back({1, 1, x1, y1, 0});
            quads.push_back({1, 0, x1, y0, 0});
            quads.push_back({0, 0, x0, y0, 0});
        }

    const double memcpyRate = memcpyFrameRate();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        raster.beginFrame();
        raster.clearViewport(ClearColor, 0xFF101418, 1.0f, 0);
        for (size_t i = 0; i < textures.size(); ++i) {
            raster.setTexture(0, TextureArgb8888, textureSize, textureSize, textures[i].data());
            raster.setStream(0, &quads[i * 4], 4 * sizeof(StreamVertex));
            raster.drawPrimitiveStream(PrimitiveQuadList, 4);
        }
        raster.endFrame();
        benchmark::DoNotOptimize(frame->pixels());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpuSeconds = processCpuSeconds() - cpuStart;

    size_t covered = 0;
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            covered += frame->pixel(x, y) != 0xFF101418;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (cpuSeconds > 0.0)
        state.counters["cpu_fps"] = double(state.iterations()) / cpuSeconds;
    state.counters["quad_pixels"] = double(covered);
    // Bytes a frame writes: the clear fills the frame once, then every drawn
    // pixel of the quads is written again. The quads never overlap and no
    // texel is fully transparent, so the pixels that differ from the clear
    // colour are the quads' pixels, each written once.
    const double frameBytes = double(frame->pitch()) * frameHeight;
    const double written = frameBytes + 4.0 * double(covered);
    state.counters["bytes_per_frame"] = written;
    state.counters["of_memcpy"] = double(state.iterations()) * written / seconds / memcpyRate;
    state.SetBytesProcessed(state.iterations() * int64_t(written));
    state.SetLabel(std::to_string(raster.threadCount()) + " threads, " + simdLevelName(raster.simdLevel()));
}
// The frame is drawn on several threads: only the wall-clock time counts.
BENCHMARK(BM_WallFrame)
    ->ArgNames({"threads", "simd"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({2, 3})
    ->Args({4, 3})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({0, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The machine's copy speed for the same frame's bytes: the ceiling of any
// frame step, and the cost of presenting a frame.
void BM_MemcpyFrame(benchmark::State& state)
{
    const size_t bytes = size_t(frameWidth) * frameHeight * 4;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

} // namespace
