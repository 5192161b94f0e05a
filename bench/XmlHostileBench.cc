// How long the XML stand-in takes to refuse documents made to tie up a
// parser: nested entities that would expand to gigabytes, and a start tag
// with tens of thousands of attributes. Each is refused in milliseconds.
#include "platform/shim/xml/XmlDocument.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Ten levels of ten references each: 10^9 copies of "lol" expanded.
std::string entityBomb()
{
    std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            xml += "&l" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    return xml + "]><l>&l9;</l>";
}

std::string manyAttributes(int count)
{
    std::string xml = "<rss><item";
    for (int i = 0; i < count; ++i)
        xml += " a" + std::to_string(i) + "='x'";
    return xml + "/></rss>";
}

void refuse(benchmark::State& state, const std::string& xml)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tesvara::shim::XmlDocument::load(xml));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

void BM_EntityBombRefused(benchmark::State& state)
{
    refuse(state, entityBomb());
}

void BM_FortyThousandAttributesRefused(benchmark::State& state)
{
    refuse(state, manyAttributes(40000));
}

} // namespace

BENCHMARK(BM_EntityBombRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FortyThousandAttributesRefused)->Unit(benchmark::kMillisecond);
