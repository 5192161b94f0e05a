// Parsing a downloaded result page and walking it as a page parser does.
#include "platform/win/DomDocumentWin.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<char> resultPage(int items)
{
    // The script holds a bare "<", which a parser must take as text and not as the start of a tag;
    // the attributes without quotes, the entity and the comments below add more everyday markup.
    std::string page = "<!DOCTYPE html><html><head><title>Results</title><script>var x = 1 < 2;</script></head><body>"
                       "<div id=results>";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(i);
        page += "<div class=item><a href=\"/photo/" + n + "\"><img class=thumb src=\"/t/" + n
            + ".jpg\" alt=\"Photo " + n + "\"></a><span class=title>Photo &amp; caption " + n
            + "</span><!-- item --></div>\n";
    }
    page += "</div></body></html>";
    return std::vector<char>(page.begin(), page.end());
}

void parsePage(benchmark::State& state)
{
    // Built once outside the loop, so only parsing is timed.
    const std::vector<char> page = resultPage(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tesvara::DomDocumentWin::parse(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
// Twenty times the items, so bytes per second shows whether the cost grows in step with the page.
BENCHMARK(parsePage)->Arg(100)->Arg(2000);

void walkPage(benchmark::State& state)
{
    const boost::shared_ptr<tesvara::DomDocument> document
        = tesvara::DomDocumentWin::parse(resultPage(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        size_t total = 0;
        // In resultPage each image sits in a link inside an item's div, so neither parent is
        // checked for null. A change to that markup must keep this nesting.
        for (const auto& image : document->getElementsByTagName(L"img")) {
            total += image->getAttribute(L"src").size();
            const auto anchor = image->parent();
            total += anchor->getAttribute(L"href").size() + anchor->parent()->text().size();
        }
        // Uses the sum, so the compiler cannot drop the walk.
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(walkPage)->Arg(2000);

} // namespace
