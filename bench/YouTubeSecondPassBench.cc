#include "feeds/ContentItem.h"
#include "sites/YouTubeContentFeed.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <string>

namespace {

const std::wstring kWatch = L"http://www.youtube.com/watch?v=abc";

// A watch page of about the given size: markup and script with many
// ampersands, and the stream token, when wanted, three quarters of the way
// in.
std::wstring watchPage(size_t bytes, bool withToken)
{
    const std::wstring filler = L"<div class=\"ventry\"><a href=\"/watch?v=rel&amp;feature=related\">"
                                L"<img src=\"http://i.ytimg.com/vi/rel/default.jpg\"></a></div>\n";
    std::wstring page = L"<html><head><script>var a = 'fs=1&video_id=abc&l=212';</script></head><body>";
    while (page.size() < bytes)
        page += filler;
    if (withToken)
        page.insert(page.size() * 3 / 4, L"<script>var u = '/watch_fullscreen?video_id=abc&t=OEgsToPDskK&sk=x';</script>");
    return page + L"</body></html>";
}

// The second pass on the program's thread, for one watch page.
void BM_YouTubeSecondPass(benchmark::State& state)
{
    const std::wstring page = watchPage(static_cast<size_t>(state.range(0)) * 1024, state.range(1) != 0);
    const auto feed = boost::make_shared<tesvara::YouTubeContentFeed>(kWatch);
    for (auto _ : state) {
        auto item = boost::make_shared<tesvara::ContentItem>(feed->weak_from_this());
        item->setString(L"id", L"abc");
        feed->secondPass(boost::shared_ptr<tesvara::DomDocument>(), page, item, L"hiResContentUrls");
        if (item->getStringList(L"hiResContentUrls").size() != (state.range(1) ? 1u : 0u))
            state.SkipWithError("wrong stream count");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}

} // namespace

BENCHMARK(BM_YouTubeSecondPass)
    ->ArgNames({"KB", "token"})
    ->Args({50, 1})
    ->Args({50, 0})
    ->Args({500, 1})
    ->Args({500, 0})
    ->Unit(benchmark::kMicrosecond);
