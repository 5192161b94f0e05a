// How long the XML stand-in takes over documents made to tie up a parser,
// and over ordinary feeds, of one and of ten megabytes: each hostile one ends
// within about a second of CPU at one megabyte and three at ten, refused or
// parsed; ordinary feeds, and markup that is only dense, parse at the
// library's own pace. The label says which, and why. Dense markup up to the
// size of the largest response shows the memory ceiling. The CPU column is
// the process's. "peak_MB" is the process's peak resident memory so far: for
// one shape's, run it alone, e.g.
//   XmlHostileBench --benchmark_filter='hostile/3/10/'
// (shape 3 at 10 MB).
#include "platform/shim/xml/XmlDocument.h"
#include "support/HostileXml.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

namespace {

void parse(benchmark::State& state, const tesvara::test::HostileXml& shape)
{
    const std::string xml = shape.make(static_cast<size_t>(state.range(1)) << 20);
    std::string refusal;
    for (auto _ : state) {
        refusal.clear();
        benchmark::DoNotOptimize(tesvara::shim::XmlDocument::load(xml, std::string_view(), &refusal));
    }
    state.SetLabel(std::string(shape.name) + ": " + (refusal.empty() ? "parsed" : refusal));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void hostile(benchmark::State& state)
{
    parse(state, tesvara::test::hostileXml()[static_cast<size_t>(state.range(0))]);
}

void ordinary(benchmark::State& state)
{
    parse(state, tesvara::test::ordinaryXml()[static_cast<size_t>(state.range(0))]);
}

// The densest markup up to the largest response.
void ceiling(benchmark::State& state)
{
    parse(state, {"empty elements, densely", tesvara::test::hostile_xml::denseElements, ""});
}

// Shape by shape, at 1 MB and 10 MB.
void shapes(benchmark::internal::Benchmark* benchmark, size_t count)
{
    for (size_t shape = 0; shape < count; ++shape)
        for (int megabytes : {1, 10})
            benchmark->Args({static_cast<int64_t>(shape), megabytes});
}

} // namespace

BENCHMARK(hostile)
    ->Apply([](benchmark::internal::Benchmark* b) { shapes(b, tesvara::test::hostileXml().size()); })
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ordinary)
    ->Apply([](benchmark::internal::Benchmark* b) { shapes(b, tesvara::test::ordinaryXml().size()); })
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ceiling)->Args({0, 20})->Args({0, 60})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
