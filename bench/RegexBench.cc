#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "core/utils/Url.h"

#include <benchmark/benchmark.h>

// URLs are parsed for every item, link and bitmap request.
static void BM_UrlParse(benchmark::State& state)
{
    const std::wstring text = L"http://www.example.com:8080/photos/set/72157/page2.html?id=1&sort=new#top";
    for (auto _ : state)
        benchmark::DoNotOptimize(tesvara::Url(text).getSiteName());
}
BENCHMARK(BM_UrlParse);

// A site adapter's scraper: a whole-text pattern over a page's script.
static void BM_ScrapePage(benchmark::State& state)
{
    static const tesvara::Regex expression(L".*vidPath\\s*:\\s*'([^']+\\.flv)'.*");
    std::wstring page(static_cast<size_t>(state.range(0)), L'x');
    page.insert(page.size() / 2, L" vidPath : 'http://h/v/1.flv' ");
    for (auto _ : state) {
        tesvara::RegexMatch match;
        benchmark::DoNotOptimize(expression.search(page, match));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScrapePage)->Arg(4096)->Arg(65536);

// Item descriptions are cleaned for the detail view.
static void BM_HtmlToText(benchmark::State& state)
{
    std::wstring html;
    for (int i = 0; i < 200; ++i)
        html += L"<p class=\"d\">Caf\u00e9 photo&nbsp;" + std::to_wstring(i) + L"<br/>line</p>\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(tesvara::htmlToText(html));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(html.size()));
}
BENCHMARK(BM_HtmlToText);
