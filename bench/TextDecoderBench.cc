// The web's decoders (TextDecoder) beside the C library's iconv, which
// decoded pages and feeds before them, on 10 MB of pages in each of the
// common encodings: markup and text in the proportions of a news page, the
// text in the encoding's own characters. Each encoding runs both ways in
// the same run, over the same bytes:
//   build/release/bench/TextDecoderBench
// iconv reads Big5 here with its Hong Kong table, the nearest of its own to
// the web's.
#include "core/utils/TextUtils.h"
#include "platform/shim/encoding/TextDecoder.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <random>
#include <string>

using namespace tesvara::shim;

namespace {

constexpr size_t kPageBytes = 10 * 1024 * 1024;

// One character of the text, as bytes of the encoding.
using Character = std::string (*)(std::mt19937&);

std::string latin(std::mt19937& random)
{
    // French: mostly ASCII letters, one accented in eight.
    const char accented[] = "\xE9\xE8\xE0\xE7\xEA\xF4\xEE\xFB";
    if (random() % 8 == 0)
        return std::string(1, accented[random() % 8]);
    return std::string(1, static_cast<char>('a' + random() % 26));
}

// Two bytes from lead and trail ranges that every table reads.
std::string pair(std::mt19937& random, unsigned leadLow, unsigned leadHigh, unsigned trailLow, unsigned trailHigh)
{
    std::string out(2, '\0');
    out[0] = static_cast<char>(leadLow + random() % (leadHigh - leadLow + 1));
    out[1] = static_cast<char>(trailLow + random() % (trailHigh - trailLow + 1));
    return out;
}

std::string shiftJis(std::mt19937& random)
{
    // The first level of kanji: rows 16 to 47 of JIS X 0208.
    const unsigned row = 15 + random() % 32, cell = random() % 94;
    const unsigned lead = 0x81 + row / 2;
    const unsigned trail = row % 2 == 0 ? 0x40 + cell + (cell >= 0x3F ? 1 : 0) : 0x9F + cell;
    return std::string{static_cast<char>(lead), static_cast<char>(trail)};
}

std::string gbk(std::mt19937& random)
{
    return pair(random, 0xB0, 0xD6, 0xA1, 0xFE); // GB2312's first level of hanzi
}

std::string eucKr(std::mt19937& random)
{
    return pair(random, 0xB0, 0xC8, 0xA1, 0xFE); // KS X 1001's hangul
}

std::string big5(std::mt19937& random)
{
    return pair(random, 0xA4, 0xC5, 0xA1, 0xFE); // frequently used characters
}

std::string utf8(std::mt19937& random)
{
    // A mixed page: Latin, Cyrillic, CJK and now and then an emoji.
    const unsigned kind = random() % 16;
    uint32_t c;
    if (kind < 6)
        c = random() % 8 == 0 ? 0xE9 : 'a' + random() % 26;
    else if (kind < 10)
        c = 0x430 + random() % 32;
    else if (kind < 15)
        c = 0x4E00 + random() % 0x5000;
    else
        c = 0x1F600 + random() % 64;
    return tesvara::toUtf8(std::wstring(1, static_cast<wchar_t>(c)));
}

// 10 MB of paragraphs in links and markup, the text of each made of the
// encoding's characters.
std::string page(Character character)
{
    std::mt19937 random(10);
    std::string out;
    out.reserve(kPageBytes + 256);
    while (out.size() < kPageBytes) {
        out += "<p class=\"story\"><a href=\"/news/2026/12/17/item.html\">";
        const unsigned words = 20 + random() % 40;
        for (unsigned w = 0; w < words; ++w) {
            const unsigned letters = 2 + random() % 6;
            for (unsigned l = 0; l < letters; ++l)
                out += character(random);
            out += ' ';
        }
        out += "</a></p>\n";
    }
    return out;
}

const struct Sample {
    const char* name;
    Encoding encoding;
    const char* iconvName;
    Character character;
} kSamples[] = {
    {"windows-1252", Encoding::Windows1252, "WINDOWS-1252", latin},
    {"Shift_JIS", Encoding::ShiftJis, "CP932", shiftJis},
    {"GBK", Encoding::Gbk, "GB18030", gbk},
    {"EUC-KR", Encoding::EucKr, "CP949", eucKr},
    {"Big5", Encoding::Big5, "BIG5-HKSCS", big5},
    {"UTF-8", Encoding::Utf8, "UTF-8", utf8},
};

const std::string& bytesOf(const Sample& sample)
{
    static std::string pages[sizeof kSamples / sizeof kSamples[0]];
    std::string& bytes = pages[&sample - kSamples];
    if (bytes.empty())
        bytes = page(sample.character);
    return bytes;
}

void decoders(benchmark::State& state, const Sample* sample)
{
    const std::string& bytes = bytesOf(*sample);
    std::string buffer;
    for (auto _ : state) {
        const std::string_view text = TextDecoder::toUtf8(bytes, sample->encoding, buffer);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The road pages took before: iconv in 16 KB steps, an invalid byte
// skipped as U+FFFD.
void iconvRoad(benchmark::State& state, const Sample* sample)
{
    const std::string& bytes = bytesOf(*sample);
    std::string out;
    for (auto _ : state) {
        iconv_t converter = iconv_open("UTF-8", sample->iconvName);
        if (converter == reinterpret_cast<iconv_t>(-1)) {
            state.SkipWithError("iconv lacks the encoding");
            return;
        }
        out.clear();
        out.reserve(bytes.size() + bytes.size() / 2);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char buffer[16384];
        while (inLeft > 0) {
            char* next = buffer;
            size_t room = sizeof buffer;
            const size_t done = iconv(converter, &in, &inLeft, &next, &room);
            const int error = done == static_cast<size_t>(-1) ? errno : 0;
            out.append(buffer, static_cast<size_t>(next - buffer));
            if (error == 0 || error == E2BIG)
                continue;
            out += "\xEF\xBF\xBD";
            if (error != EILSEQ)
                break;
            ++in;
            --inLeft;
        }
        iconv_close(converter);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

const bool kRegistered = [] {
    for (const Sample& sample : kSamples) {
        benchmark::RegisterBenchmark((std::string("TextDecoder/") + sample.name).c_str(), decoders, &sample)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Iconv/") + sample.name).c_str(), iconvRoad, &sample)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
