#include "core/utils/TextUtils.h"

#include <benchmark/benchmark.h>

// UTF-8 conversion runs on every feed, page and SQL value.
static void BM_Utf8RoundTrip(benchmark::State& state)
{
    std::wstring text;
    for (int i = 0; i < 1000; ++i)
        text += L"Photo caf\u00e9 \u4e2d\u6587 ";
    for (auto _ : state) {
        std::string narrow = tesvara::toUtf8(text);
        benchmark::DoNotOptimize(tesvara::fromUtf8(narrow));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8RoundTrip);
