// Launch to the first wall frame: tesvara-host launches the viewer on the
// bundled demo media (as scripts/run does) on an Xvfb display started here,
// and the time from starting the process to the first frame of the wall on
// the screen is measured, against a goal of 120 ms.
//
// The screen is black (-br) until the viewer draws: the first frame is the
// first look at the screen's middle row and column that finds a pixel that
// is not black. Looks are a millisecond apart, each a round trip to the
// server. Each run has its own scratch home, started once beforehand so that
// no first-start page takes part. The demo media are made in the build tree
// the first time (a minute).
//   LaunchBench --benchmark_repetitions=9

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace tesvara::test;

namespace {

constexpr int screenWidth = 1280, screenHeight = 800;
constexpr double goalMs = 120.0;

// The demo media's feed, made once in the build tree; empty when it could not be made.
std::string demoFeed()
{
    const std::string folder = std::string(TESVARA_OUTPUT_DIR) + "/../demo-media";
    const std::string feed = folder + "/feed.xml";
    struct stat info;
    if (::stat(feed.c_str(), &info) != 0) {
        const std::string maker = std::string(TESVARA_SOURCE_DIR) + "/data/demo/make-demo-media";
        if (runProgram({maker, folder}, {}) != 0)
            return std::string();
    }
    return "file://" + feed;
}

// Whether any pixel of the screen's middle row or column is not black.
bool viewerDrawn(Display* display)
{
    const Window root = DefaultRootWindow(display);
    for (bool row : {true, false}) {
        XImage* image = row ? XGetImage(display, root, 0, screenHeight / 2, screenWidth, 1, AllPlanes, ZPixmap)
                            : XGetImage(display, root, screenWidth / 2, 0, 1, screenHeight, AllPlanes, ZPixmap);
        if (!image)
            continue;
        bool drawn = false;
        for (int y = 0; y < image->height && !drawn; ++y)
            for (int x = 0; x < image->width && !drawn; ++x)
                drawn = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
        XDestroyImage(image);
        if (drawn)
            return true;
    }
    return false;
}

void BM_LaunchToFirstWallFrame(benchmark::State& state)
{
    const std::string feed = demoFeed();
    if (feed.empty()) {
        state.SkipWithError("the demo media could not be made");
        return;
    }
    XvfbServer server(screenWidth, screenHeight, {"-br"});
    if (!server.running()) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    Display* display = XOpenDisplay(server.display().c_str());
    if (!display) {
        state.SkipWithError("the Xvfb display could not be opened");
        return;
    }
    const std::string host = std::string(TESVARA_OUTPUT_DIR) + "/tesvara-host";
    double totalMs = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        state.PauseTiming();
        TempDir home;
        const std::map<std::string, std::string> environment = {
            {"HOME", home.path()},
            {"XDG_DATA_HOME", home.file("data")},
            {"XDG_CONFIG_HOME", home.file("config")},
            {"XDG_CACHE_HOME", home.file("cache")},
            {"TESVARA_REGISTRY_FILE", home.file("registry.sqlite")},
            {"TESVARA_LOOPBACK_HOSTS", "www.halvoran.com=1"},
            {"DISPLAY", server.display()}};
        // The first start of a home sets up its data and registry; not timed.
        const std::string script = home.file("first-start.script");
        std::ofstream(script) << "open about:blank\nquit\n";
        runProgram({"/bin/bash", "-c", "\"$0\" \"$@\" >/dev/null 2>&1", host, "--headless", "--script", script},
                   environment);
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        RunningProgram viewer({host, "--launch-feed", feed}, environment);
        bool drawn = false;
        while (!(drawn = viewerDrawn(display))) {
            int status;
            if (viewer.waitAtMost(0.0, &status) || Clock::now() - start > std::chrono::seconds(30))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;

        state.PauseTiming();
        viewer.signal(SIGTERM);
        viewer.wait();
        // The next run starts on a black screen again.
        XClearWindow(display, DefaultRootWindow(display));
        XSync(display, False);
        state.ResumeTiming();
        if (!drawn) {
            state.SkipWithError("the viewer drew nothing on the screen");
            break;
        }
    }
    XCloseDisplay(display);
    if (state.iterations() > 0) {
        const double mean = totalMs / double(state.iterations());
        state.counters["first_frame_ms"] = mean;
        state.counters["of_goal"] = mean / goalMs;
    }
    state.SetLabel("goal " + std::to_string(int(goalMs)) + " ms");
}
BENCHMARK(BM_LaunchToFirstWallFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
