// Frames per second of the two viewer back ends side by side on the scene of
// RasterBench: a 1280x800 frame of 60 textured, premultiplied-blended quads
// of a wall turned away from the eye, drawn through the Window interface.
// The software back end draws into memory; the OpenGL back end draws with
// Mesa on an Xvfb server started here and presents each frame (its swap
// copies the frame to the server). BM_SideBySide first checks that the two
// drew the same scene, then alternates them frame by frame in one run, so
// both see the same load on the machine, and prints their ratio; there both
// sides time the same work: the draws of the frame and waiting for them,
// with the same edge wrapping, and neither side's time includes making its
// context current or presenting the frame.
//
// Mesa fixes its thread count when the display is opened: BM_SideBySide runs
// ours on as many threads as Mesa has, all of the machine's unless
// LP_NUM_THREADS says otherwise. One against one:
//   LP_NUM_THREADS=1 BackEndBench --benchmark_filter=SideBySide
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/raster/Rasterizer.h"
#include "platform/win/OpenGLProbe.h"
#include "platform/win/WindowPixo.h"
#include "platform/win/BitmapTextureWinGL.h"
#include "platform/win/WindowWinGL.h"
#include "render/Bitmap.h"
#include "support/SoftwareFrame.h"
#include "support/XvfbServer.h"
#include "ProcessCpuTime.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace tesvara;
using tesvara::bench::processCpuSeconds;

namespace {

const int kWidth = 1280;
const int kHeight = 800;
const int kColumns = 10;
const int kRows = 6;
const int kTextureSize = 256;

// Opaque pictures with a translucent border, premultiplied, as RasterBench
// makes them.
std::vector<BitmapRef> thumbnails()
{
    std::vector<BitmapRef> bitmaps;
    for (int i = 0; i < kColumns * kRows; ++i) {
        BitmapRef bitmap = Bitmap::create(kTextureSize, kTextureSize);
        std::vector<uint32_t> pixels(kTextureSize * kTextureSize);
        for (int y = 0; y < kTextureSize; ++y)
            for (int x = 0; x < kTextureSize; ++x) {
                const bool edge = x < 8 || y < 8 || x >= kTextureSize - 8 || y >= kTextureSize - 8;
                const uint32_t a = edge ? 128 : 255;
                const uint32_t r = ((x + i * 16) & 255) * a / 255, g = y * a / 255, b = ((i * 4) & 255) * a / 255;
                pixels[y * kTextureSize + x] = a << 24 | r << 16 | g << 8 | b;
            }
        bitmap->setPixels(pixels.data(), kTextureSize);
        bitmaps.push_back(bitmap);
    }
    return bitmaps;
}

// The frame's draws, between the back end's beginFrame and endFrame.
void drawWall(Window& window, const std::vector<BitmapRef>& bitmaps)
{
    window.clear(0.0627f, 0.0784f, 0.0941f, 1.0f);
    window.setBlendMode(Window::blendPremultipliedOver);
    window.setAlpha(1.0f);
    Matrix4 wall;
    wall.translate(0.0f, 0.0f, -1.15f);
    wall.rotate(0.45f, 0.0f, 1.0f, 0.0f);
    const float cell = 0.3f, size = 0.27f;
    window.pushMatrix(wall);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const float x0 = (c - kColumns / 2.0f) * cell, y0 = (r - kRows / 2.0f) * cell;
            window.drawBitmap(Quad::fromRect(Rect(x0, y0, size, size), 0.0f), bitmaps[r * kColumns + c]);
        }
    window.popMatrix();
}

void drawScene(Window& window, const std::vector<BitmapRef>& bitmaps)
{
    window.beginFrame();
    drawWall(window, bitmaps);
    window.endFrame();
}

// Pixels of a frame (0xAARRGGBB words) other than its commonest colour, the
// cleared background: what the quads covered.
size_t coveredPixels(const std::vector<uint32_t>& frame)
{
    std::unordered_map<uint32_t, size_t> counts;
    size_t background = 0;
    for (uint32_t pixel : frame)
        background = std::max(background, ++counts[pixel & 0xFFFFFF]);
    return frame.size() - background;
}

std::vector<uint32_t> softwareFrame(WindowPixo& window)
{
    std::vector<uint32_t> frame;
    frame.reserve(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame.push_back(window.frameBuffer->pixel(x, y));
    return frame;
}

// One frame drawn through the OpenGL back end and read back before it is
// presented, top row first.
std::vector<uint32_t> openGLFrame(WindowWinGL& window, const std::vector<BitmapRef>& bitmaps)
{
    std::vector<uint32_t> rows(size_t(kWidth) * kHeight);
    window.beginFrame();
    drawWall(window, bitmaps);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    window.endFrame();
    std::vector<uint32_t> frame(rows.size());
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&rows[size_t(kHeight - 1 - y) * kWidth], kWidth, &frame[size_t(y) * kWidth]);
    return frame;
}

// Pixels where some channel of the two frames differs by more than a few
// steps.
size_t differentPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t different = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF);
            if (d > 4 || d < -4) {
                ++different;
                break;
            }
        }
    return different;
}

void BM_SoftwareBackEnd(benchmark::State& state)
{
    WindowPixo window(boost::shared_ptr<Screen>(new test::FixedSizeScreen(kWidth, kHeight)));
    window.openFrameBuffer(kWidth, kHeight);
    window.setViewport(kWidth, kHeight);
    window.applyViewport();
    const std::vector<BitmapRef> bitmaps = thumbnails();
    for (auto _ : state) {
        drawScene(window, bitmaps);
        benchmark::DoNotOptimize(window.frameBuffer->pixels());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    window.releaseTextures();
}
BENCHMARK(BM_SoftwareBackEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shown OpenGL window on an Xvfb server started once for the program, or
// null (the benchmark skipped) when there is none.
WindowWinGL* openGLWindow(benchmark::State& state)
{
    // One server for the program, before the display is first opened.
    static std::unique_ptr<test::XvfbServer> server;
    if (!server) {
        server.reset(new test::XvfbServer(kWidth, kHeight));
        server->makeTheProcessDisplay();
    }
    if (!server->running() || shim::DisplayLayer::instance().isNull()) {
        state.SkipWithError("no X server for OpenGL");
        return nullptr;
    }
    auto* window = new WindowWinGL(boost::shared_ptr<Screen>(new test::FixedSizeScreen(kWidth, kHeight)));
    window->show();
    if (!window->renderingContext()) {
        state.SkipWithError("no OpenGL context");
        window->hide();
        delete window;
        return nullptr;
    }
    return window;
}

void closeOpenGLWindow(WindowWinGL* window)
{
    // Destroys the window and its context; the textures go with it.
    window->hide();
    delete window;
}

void BM_OpenGLBackEnd(benchmark::State& state)
{
    WindowWinGL* window = openGLWindow(state);
    if (!window)
        return;
    const std::vector<BitmapRef> bitmaps = thumbnails();
    for (auto _ : state)
        drawScene(*window, bitmaps);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    closeOpenGLWindow(window);
}
// Mesa draws on threads of its own: only the wall-clock time counts.
BENCHMARK(BM_OpenGLBackEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

// Mesa's thread count: LP_NUM_THREADS, else 0 (all the machine's).
int mesaThreads()
{
    const char* text = std::getenv("LP_NUM_THREADS");
    return text ? std::max(0, std::atoi(text)) : 0;
}

// Ours beside Mesa's, a frame of each in turn, each side on as many threads
// as the other; the argument picks our instructions (1 SSE4.1, 2 AVX2, 3
// the best the CPU runs). Counters:
// ours_fps, gl_fps and ratio = ours_fps / gl_fps; ours_cpu_fps and
// gl_cpu_fps, frames per CPU-second of the process in each side's part, and
// cpu_ratio, the ratio of the two; ours_covered and
// gl_covered, the pixels the quads cover in a frame of each, and differ, the
// pixels where the two frames differ by more than a few steps. The label
// names the OpenGL renderer and our threads and instructions.
void BM_SideBySide(benchmark::State& state)
{
    WindowWinGL* gl = openGLWindow(state);
    if (!gl)
        return;
    const std::vector<BitmapRef> glBitmaps = thumbnails();

    WindowPixo software(boost::shared_ptr<Screen>(new test::FixedSizeScreen(kWidth, kHeight)));
    software.openFrameBuffer(kWidth, kHeight);
    software.setViewport(kWidth, kHeight);
    software.applyViewport();
    const std::vector<BitmapRef> softwareBitmaps = thumbnails();
    shim::Rasterizer& raster = WindowPixo::rasterizer();
    const int machineThreads = raster.threadCount();
    const shim::SimdLevel machineLevel = raster.simdLevel();
    if (mesaThreads() > 0)
        raster.setThreadCount(mesaThreads());
    if (state.range(0) != 3 && !raster.setSimdLevel(static_cast<shim::SimdLevel>(state.range(0)))) {
        state.SkipWithError("the CPU lacks these instructions");
        raster.setThreadCount(machineThreads);
        software.releaseTextures();
        closeOpenGLWindow(gl);
        return;
    }

    // Both must draw the same picture, or the race means nothing.
    drawScene(software, softwareBitmaps);
    const std::vector<uint32_t> oursFrame = softwareFrame(software);
    const std::vector<uint32_t> theirsFrame = openGLFrame(*gl, glBitmaps);
    gl->beginFrame();
    const std::string renderer = glStringOf(GL_RENDERER);
    gl->endFrame();
    const size_t oursCovered = coveredPixels(oursFrame), theirsCovered = coveredPixels(theirsFrame);
    if (theirsCovered < oursCovered / 2 || oursCovered < theirsCovered / 2) {
        state.SkipWithError("the two back ends drew different scenes");
        software.releaseTextures();
        closeOpenGLWindow(gl);
        return;
    }

    // The back end's textures clamp with GL_CLAMP, which blends a border
    // colour in at the edges; ours clamps addresses to the edge texels, as
    // GL_CLAMP_TO_EDGE does, and that is what both sides do here.
    gl->beginFrame();
    for (const BitmapRef& bitmap : glBitmaps) {
        auto* texture = dynamic_cast<BitmapTextureWinGL*>(bitmap->texture());
        if (!texture)
            continue;
        glBindTexture(GL_TEXTURE_2D, texture->name());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    gl->endFrame();

    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    // The process's CPU time in each side's part: only that side's threads
    // work then, so frames per CPU-second compare even on a busy machine.
    double oursCpu = 0.0, theirsCpu = 0.0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        const Clock::time_point start = Clock::now();
        drawScene(software, softwareBitmaps);
        benchmark::DoNotOptimize(software.frameBuffer->pixels());
        const Clock::time_point end = Clock::now();
        const double cpuEnd = processCpuSeconds();
        // Drawn and waited for, but not presented, as ours is not; making
        // the context current is outside the time too.
        gl->beginFrame();
        const double glCpuStart = processCpuSeconds();
        const Clock::time_point glStart = Clock::now();
        drawWall(*gl, glBitmaps);
        glFinish();
        theirs += Clock::now() - glStart;
        theirsCpu += processCpuSeconds() - glCpuStart;
        ours += end - start;
        oursCpu += cpuEnd - cpuStart;
        gl->endFrame();
    }
    const double frames = static_cast<double>(state.iterations());
    const double oursFps = frames / std::chrono::duration<double>(ours).count();
    const double theirsFps = frames / std::chrono::duration<double>(theirs).count();
    state.counters["ours_fps"] = oursFps;
    state.counters["gl_fps"] = theirsFps;
    state.counters["ratio"] = oursFps / theirsFps;
    if (oursCpu > 0.0 && theirsCpu > 0.0) {
        state.counters["ours_cpu_fps"] = frames / oursCpu;
        state.counters["gl_cpu_fps"] = frames / theirsCpu;
        state.counters["cpu_ratio"] = (frames / oursCpu) / (frames / theirsCpu);
    }
    state.counters["ours_covered"] = static_cast<double>(oursCovered);
    state.counters["gl_covered"] = static_cast<double>(theirsCovered);
    state.counters["differ"] = static_cast<double>(differentPixels(oursFrame, theirsFrame));
    state.SetLabel(renderer + " on " + (mesaThreads() > 0 ? std::to_string(mesaThreads()) : std::string("all")) +
                   " threads vs ours on " + std::to_string(raster.threadCount()) + " threads, " +
                   shim::simdLevelName(raster.simdLevel()));

    raster.setThreadCount(machineThreads);
    raster.setSimdLevel(machineLevel);
    software.releaseTextures();
    closeOpenGLWindow(gl);
}
BENCHMARK(BM_SideBySide)->ArgName("simd")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
