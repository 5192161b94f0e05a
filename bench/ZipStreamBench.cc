/*
 * Measures how fast the zip streams compress and expand one megabyte of generated XML. Both
 * benchmarks work on the same text, built on first use, and the expanding one compresses it once
 * before its timed loop. Both rates count uncompressed bytes, so they can be compared directly.
 */
#include "core/utils/ZipStream.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

// Request bodies, usage reports and stored statistics are small XML texts
// compressed at level 9; 1 MB of feed-like XML measures the sustained rate.
namespace {

std::string xmlText(size_t size)
{
    std::string text = "<?xml version=\"1.0\"?>\n<feed>\n";
    unsigned state = 1;
    while (text.size() < size) {
        // The fixed seed gives the same text on every run, and unsigned overflow wraps. The first
        // id is 1103527590 % 1000000 = 527590.
        state = state * 1103515245 + 12345;
        const std::string id = std::to_string(state % 1000000);
        text += "\t<item>\n\t\t<title>Photo " + id + "</title>\n";
        text += "\t\t<link>http://photos.example.org/view/" + id + "</link>\n";
        text += "\t\t<views>" + std::to_string(state % 977) + "</views>\n\t</item>\n";
    }
    // The loop overshoots by part of an item. The cut makes the size exact and may fall inside a
    // tag.
    text.resize(size);
    return text;
}

std::string compress(const std::string& text)
{
    std::ostringstream out;
    {
        // The inner scope destroys the stream before `out` is read, so anything written on
        // destruction is included.
        tesvara::zip_ostream zip(out);
        zip.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    return out.str();
}

const std::string& sample()
{
    static const std::string text = xmlText(1 << 20);
    return text;
}

} // namespace

static void BM_ZipCompressXml(benchmark::State& state)
{
    const std::string& text = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(compress(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ZipCompressXml)->Unit(benchmark::kMillisecond);

static void BM_ZipDecompressXml(benchmark::State& state)
{
    const std::string& text = sample();
    const std::string compressed = compress(text);
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        // Reading uses up the source, so each pass needs new streams, and their set-up is timed
        // too.
        std::istringstream source(compressed);
        tesvara::zip_istream zip(source);
        zip.read(out.data(), static_cast<std::streamsize>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    // Bytes produced per second.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ZipDecompressXml)->Unit(benchmark::kMillisecond);
