// How long the HTML stand-in takes over pages made to tie up a parser, of
// one megabyte each: every one is parsed or refused well under a second.
#include "platform/shim/html/HtmlDocument.h"
#include "support/HostilePages.h"

#include <benchmark/benchmark.h>

namespace {

void parseHostilePage(benchmark::State& state)
{
    const tesvara::test::HostilePage page = tesvara::test::hostilePages(1 << 20)[state.range(0)];
    state.SetLabel(page.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(tesvara::shim::HtmlDocument::parse(page.html));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.html.size()));
}

} // namespace

BENCHMARK(parseHostilePage)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
