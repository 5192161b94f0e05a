// How long the HTML stand-in takes over pages made to tie up a parser, of
// one and ten megabytes each, and over ordinary pages of those sizes: every
// hostile one is refused or parsed within about a second. The label says
// which. Peak memory is read per page by running one at a time, e.g.
//   /usr/bin/time -v HtmlParseBench --benchmark_filter='hostilePage/12/10$'
#include "platform/shim/html/HtmlDocument.h"
#include "support/Fixtures.h"
#include "support/HostilePages.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

void parse(benchmark::State& state, const std::string& name, const std::string& html)
{
    std::string refusal;
    for (auto _ : state) {
        refusal.clear();
        benchmark::DoNotOptimize(tesvara::shim::HtmlDocument::parse(html, &refusal));
    }
    state.SetLabel(name + ": " + (refusal.empty() ? "parsed" : refusal));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

void hostilePage(benchmark::State& state)
{
    const tesvara::test::HostilePage page = tesvara::test::hostilePages(state.range(1) << 20)[state.range(0)];
    parse(state, page.name, page.make());
}

// A results page of a site, its items repeated under a layout forty
// elements deep, or a gallery whose links close across their blocks.
void ordinaryPage(benchmark::State& state)
{
    const size_t bytes = state.range(1) << 20;
    std::string html;
    if (state.range(0) == 0) {
        std::ifstream in(tesvara::test::fixturePath("sites/youtube/results.html"), std::ios::binary);
        const std::string results((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int i = 0; i < 40; ++i)
            html += "<div class=l" + std::to_string(i) + ">";
        while (html.size() < bytes)
            html += results;
        parse(state, "site results under a deep layout", html);
    } else {
        while (html.size() < bytes)
            html += "<a href=/photo/1><div class=item><img src=/t/1.jpg>A photo</a> by <b>someone</b></div>\n";
        parse(state, "misnested gallery", html);
    }
}

} // namespace

BENCHMARK(hostilePage)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(tesvara::test::hostilePages(0).size()) - 1, 1), {1, 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ordinaryPage)->ArgsProduct({{0, 1}, {1, 10}})->Unit(benchmark::kMillisecond);
