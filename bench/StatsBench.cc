/*
 * Times three jobs of Stats over an open preferences store: counting a wall view, saving the
 * counters and building the report body. The benchmarks share one Stats, made on first use, so
 * counts left by one are still there when the next starts; the report benchmark resets it before
 * filling it.
 */
#include "core/utils/Storage.h"
#include "platform/shim/registry/Registry.h"
#include "stats/Stats.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// The process-wide store in a scratch data folder, removed afterwards.
class ScratchPreferences {
public:
    ScratchPreferences()
        : dir_(boost::filesystem::temp_directory_path()
               / boost::filesystem::unique_path("tesvara-bench-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(dir_);
        setenv("XDG_DATA_HOME", dir_.string().c_str(), 1);
        shim::setRegistryFile((dir_ / "registry.sqlite").string());
        Storage::getInstance()->open();
    }
    ~ScratchPreferences()
    {
        shim::setRegistryFile("");
        // Taking an error code keeps remove_all from throwing out of the destructor, which would
        // end the process.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(dir_, ignored);
    }

private:
    boost::filesystem::path dir_;
};

Stats& stats()
{
    // Constructed before the Stats, which therefore starts with the store open. The Stats is never
    // deleted, so no destructor of its own runs at exit.
    static ScratchPreferences preferences;
    static Stats* instance = new Stats;
    return *instance;
}

// The wall counts every visible cell from its per-frame update.
void BM_CountWallView(benchmark::State& state)
{
    Stats& s = stats();
    int i = 0;
    for (auto _ : state) {
        // The three cycles repeat together after 3 * 5 * 32 = 480 calls; i = 7 gives 2, 3, 8.
        s.countWallView(1 + i % 3, 1 + i % 5, 1 + i % 32);
        ++i;
    }
}
BENCHMARK(BM_CountWallView);

void BM_SaveCounters(benchmark::State& state)
{
    Stats& s = stats();
    for (auto _ : state)
        s.saveCounters();
}
BENCHMARK(BM_SaveCounters);

void BM_ReportFormBodyWithSearches(benchmark::State& state)
{
    Stats& s = stats();
    s.resetAfterReport();
    s.setGLExtensionsForTesting("GL_ARB_multitexture GL_EXT_framebuffer_object");
    // A thousand searches for each first argument from 1 to 10, each text distinct and holding
    // characters that a form body must escape.
    for (int i = 0; i < 10000; ++i)
        s.recordSearch(1 + i % 10, L"search number " + std::to_wstring(i) + L" & \"more\"");
    std::vector<char> body;
    for (auto _ : state) {
        s.reportFormBody(body);
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ReportFormBodyWithSearches)->Unit(benchmark::kMillisecond);

} // namespace
