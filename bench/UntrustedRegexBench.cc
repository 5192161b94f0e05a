#include "core/utils/DomDocument.h"
#include "core/utils/TextUtils.h"
#include "core/utils/UntrustedRegex.h"
#include "platform/ie/CXmlDomDocument.h"
#include "stats/EmConfig.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Patterns from the event server and quick-view documents against the
// addresses they are matched with. The time of a match grows with the
// subject's length and the size of the pattern's program, never with the
// backtracking a pattern could ask of another engine.

using namespace tesvara;

namespace {

const std::wstring kFour = L"\U00020000";
const std::wstring kOther = L"\U00020001";

// Nested quantifiers over four-byte characters, 246 characters long: a
// backtracking engine takes seconds over a short address and minutes over a
// long one.
std::wstring nestedFours()
{
    std::wstring pattern;
    for (int i = 0; i < 49; ++i)
        pattern += L"(" + kFour + L"*)*";
    return pattern + kOther;
}

// The costliest program the memory budget admits that we know of: nearly
// a thousand states alive at each byte, none leading to a match.
std::wstring widestProgram()
{
    return L"(?:[^z]{0,999}|q)*z";
}

const std::vector<std::wstring>& patterns()
{
    static const std::vector<std::wstring> all = {nestedFours(), L"(a|aa)+b", L"(.*a){20}b", widestProgram()};
    return all;
}

// An address of that many characters: four-byte ones, or ASCII.
std::wstring address(size_t length, bool four)
{
    std::wstring text = L"http://h/";
    while (text.size() < length)
        text += four ? kFour : L"a";
    return text;
}

void BM_HostilePatternSearch(benchmark::State& state)
{
    const std::wstring& pattern = patterns()[static_cast<size_t>(state.range(0))];
    UntrustedRegex expression;
    if (!expression.compile(pattern)) {
        state.SkipWithError("refused");
        return;
    }
    const std::wstring subject = address(static_cast<size_t>(state.range(1)), state.range(2) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.search(subject));
    state.counters["program"] = static_cast<double>(expression.programSize());
}
// Arguments: the pattern, the address's length, four-byte characters.
BENCHMARK(BM_HostilePatternSearch)
    ->ArgsProduct({{0, 1, 2, 3}, {57, 1000, 2048}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_HostilePatternCompile(benchmark::State& state)
{
    const std::wstring& pattern = patterns()[static_cast<size_t>(state.range(0))];
    for (auto _ : state) {
        UntrustedRegex expression;
        benchmark::DoNotOptimize(expression.compile(pattern));
    }
}
BENCHMARK(BM_HostilePatternCompile)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// A reply of that many filters of one pattern: the parse keeps what fits, and
// each feed change matches the address against those.
std::string reply(const std::wstring& pattern, int copies)
{
    std::string xml = "<c>";
    for (int i = 0; i < copies; ++i)
        xml += "<uriFilter regex='" + toUtf8(pattern) + "'><logSampling percent='100'/></uriFilter>";
    return xml + "</c>";
}

boost::shared_ptr<DomNode> rootOf(const std::string& xml)
{
    const boost::shared_ptr<DomDocument> document = CXmlDomDocument::parse(std::vector<char>(xml.begin(), xml.end()));
    return document->documentElement();
}

void BM_ReplyParse(benchmark::State& state)
{
    const boost::shared_ptr<DomNode> root
        = rootOf(reply(patterns()[static_cast<size_t>(state.range(0))], static_cast<int>(state.range(1))));
    size_t kept = 0;
    for (auto _ : state) {
        EmConfig config;
        config.parse(root);
        kept = config.filters().size();
    }
    state.counters["filters"] = static_cast<double>(kept);
}
// Arguments: the pattern, the copies in the reply.
BENCHMARK(BM_ReplyParse)->Args({0, 20})->Args({3, 1000})->Unit(benchmark::kMillisecond);

void BM_FeedChange(benchmark::State& state)
{
    EmConfig config;
    config.parse(rootOf(reply(patterns()[static_cast<size_t>(state.range(0))], static_cast<int>(state.range(1)))));
    const std::wstring url = address(static_cast<size_t>(state.range(2)), state.range(3) != 0);
    for (auto _ : state)
        config.decideSampling(url);
    state.counters["filters"] = static_cast<double>(config.filters().size());
}
// Arguments: the pattern, the copies in the reply, the address's length,
// four-byte characters. Twenty of the nested pattern, and a thousand of the
// costliest one.
BENCHMARK(BM_FeedChange)
    ->ArgsProduct({{0}, {20}, {57, 1000, 2048}, {0, 1}})
    ->ArgsProduct({{3}, {1000}, {57, 1000, 2048}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
