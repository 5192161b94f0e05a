// A viewer at rest: a shown software window with a still scene on the
// program's own thread, watched for 10 seconds of real time. Counts the times
// the program's thread woke up (its voluntary context switches) and the CPU
// time it used, against the goal of under 5 wake-ups a second and under 0.1%
// of a core. Nothing moves, loads or is due but the window's own pass every
// quarter second. /1 is the same window kept ticking every timer period, as
// it did before it learnt to rest, for comparison.
#include "core/utils/ThreadQueue.h"
#include "platform/ie/ThreadQueueIE.h"
#include "platform/win/WindowPixo.h"
#include "support/ProgramThread.h"
#include "support/SoftwareFrame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace tesvara;

namespace {

const double kWatchSeconds = 10.0;

// Voluntary context switches of one thread of this process.
long voluntarySwitches(long tid)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 24, "voluntary_ctxt_switches:") == 0)
            return std::atol(line.c_str() + 24);
    }
    return 0;
}

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// A still scene: a cleared frame with one grey square.
class StillScene : public test::ClearingRoot {
public:
    void draw(Window* window_) override
    {
        test::ClearingRoot::draw(window_);
        window_->setColor(0.5f, 0.5f, 0.5f, 1.0f);
        window_->drawQuad(Quad::fromRect(Rect(-0.5f, -0.3f, 1.0f, 0.6f), 0.0f));
    }
};

void BM_ViewerAtRest(benchmark::State& state)
{
    ::setenv("TESVARA_NULL_DISPLAY", "1", 1);
    ThreadQueueIE::getInstance();
    const long tid = test::onProgramThread([] { return static_cast<long>(::syscall(SYS_gettid)); });
    const clockid_t clock = test::onProgramThread([] {
        clockid_t id = CLOCK_THREAD_CPUTIME_ID;
        pthread_getcpuclockid(pthread_self(), &id);
        return id;
    });
    StillScene scene;
    const bool ticking = state.range(0) != 0;
    WindowPixo* window = test::onProgramThread([&scene, ticking] {
        auto* w = new WindowPixo(boost::shared_ptr<Screen>(new test::FixedSizeScreen(1280, 800)));
        w->setRestForTesting(!ticking);
        w->show();
        w->setRootLayer(&scene);
        return w;
    });
    // The first frames, then rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    double wakeups = 0.0, cpu = 0.0, seconds = 0.0;
    for (auto _ : state) {
        const long switches = voluntarySwitches(tid);
        const double used = cpuSeconds(clock);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kWatchSeconds));
        wakeups += static_cast<double>(voluntarySwitches(tid) - switches);
        cpu += cpuSeconds(clock) - used;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["wakeups/s"] = wakeups / seconds;
    state.counters["core_%"] = 100.0 * cpu / seconds;
    state.SetLabel(ticking ? "ticking every period" : "goal: under 5 wake-ups/s and under 0.1% of a core");

    test::onProgramThread([window] {
        window->setRootLayer(nullptr);
        window->hide();
        window->close();
        return 0;
    });
}
BENCHMARK(BM_ViewerAtRest)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
