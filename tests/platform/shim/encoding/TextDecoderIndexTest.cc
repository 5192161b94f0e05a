// test-labels: hostile-input platform-dom
// Every pointer of every index file the decoders read, walked through its
// decoder: each gives its code point, and a pointer the index lacks gives
// U+FFFD (with an ASCII second byte read again after it). The index files
// are the tree's own copy of the standard's (data/encoding), read here
// independently of the tables generated from them.
#include "platform/shim/encoding/TextDecoder.h"

#include "core/utils/TextUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace tesvara::shim;

namespace {

using Index = std::map<uint32_t, uint32_t>;

// Builds a map from pointer to code point out of the decimal pointer and hexadecimal code point
// that begin each data line; what follows them on the line is ignored. A file that can't be
// opened, or one with no data lines, records a failure under its name but still returns, so the
// caller goes on with an empty map.
Index readIndex(const std::string& name)
{
    Index index;
    std::ifstream file(std::string(TESVARA_DATA_DIR) + "/encoding/index-" + name + ".txt");
    EXPECT_TRUE(file) << name;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        uint32_t pointer = 0;
        std::string codePoint;
        // The code point is taken as text because a decimal extraction of "0x4E00" would stop at
        // the x and give 0; stoul in base 16 accepts the prefix.
        fields >> pointer >> codePoint;
        index[pointer] = static_cast<uint32_t>(std::stoul(codePoint, nullptr, 16));
    }
    EXPECT_FALSE(index.empty()) << name;
    return index;
}

// Passes through a single wchar_t, so code points past U+FFFF need the 32-bit wchar_t of Linux; a
// 16-bit one would cut them short.
std::string utf8(uint32_t c)
{
    return tesvara::toUtf8(std::wstring(1, static_cast<wchar_t>(c)));
}

const std::string kReplacement = "\uFFFD";

// Decodes each case alone and counts those that differ, naming the first few.
class Walk {
public:
    explicit Walk(Encoding encoding) : encoding_(encoding) {}

    // Each case gets its own decode call and output string, so a bad sequence can't swallow or
    // shift the bytes of the next case.
    void check(const std::string& bytes, const std::string& expected)
    {
        ++cases_;
        std::string out;
        TextDecoder::decode(bytes, encoding_, out);
        if (out == expected)
            return;
        // The count goes on past five, but only the first five byte sequences are spelled out,
        // which keeps the message readable when a whole table is off.
        if (++wrong_ <= 5) {
            examples_ += "\n  ";
            for (const unsigned char c : bytes) {
                // Two hex digits, the space and the terminating NUL fill the four exactly; the
                // unsigned char above keeps a byte such as 0xFE from being sign-extended into more
                // digits.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X ", c);
                examples_ += hex;
            }
        }
    }

    // The bytes of a pointer that has no code point: U+FFFD, and the
    // second byte again when it is ASCII.
    static std::string missing(unsigned char trail)
    {
        // A trail of 0x41 gives U+FFFD and then "A"; a trail of 0x80 gives U+FFFD alone.
        return trail < 0x80 ? kReplacement + static_cast<char>(trail) : kReplacement;
    }

    // Reports once, when the walk goes out of scope, so one wrong table is one failure rather than
    // thousands. A walk that checked nothing fails too, which catches a loop whose bounds are
    // empty.
    ~Walk()
    {
        EXPECT_GT(cases_, 0u);
        EXPECT_EQ(wrong_, 0u) << EncodingLabels::name(encoding_) << " differs at:" << examples_;
    }

private:
    Encoding encoding_;
    size_t cases_ = 0;
    size_t wrong_ = 0;
    std::string examples_;
};

std::string bytes(std::initializer_list<unsigned> values)
{
    std::string out;
    for (const unsigned v : values)
        out += static_cast<char>(v);
    return out;
}

} // namespace

TEST(TextDecoderIndex, SingleByteEncodings)
{
    const struct {
        Encoding encoding;
        const char* index;
    } tables[] = {
        {Encoding::Ibm866, "ibm866"},           {Encoding::Iso8859_2, "iso-8859-2"},
        {Encoding::Iso8859_3, "iso-8859-3"},    {Encoding::Iso8859_4, "iso-8859-4"},
        {Encoding::Iso8859_5, "iso-8859-5"},    {Encoding::Iso8859_6, "iso-8859-6"},
        {Encoding::Iso8859_7, "iso-8859-7"},    {Encoding::Iso8859_8, "iso-8859-8"},
        {Encoding::Iso8859_8I, "iso-8859-8"},   {Encoding::Iso8859_10, "iso-8859-10"},
        {Encoding::Iso8859_13, "iso-8859-13"},  {Encoding::Iso8859_14, "iso-8859-14"},
        {Encoding::Iso8859_15, "iso-8859-15"},  {Encoding::Iso8859_16, "iso-8859-16"},
        {Encoding::Koi8R, "koi8-r"},            {Encoding::Koi8U, "koi8-u"},
        {Encoding::Macintosh, "macintosh"},     {Encoding::Windows874, "windows-874"},
        {Encoding::Windows1250, "windows-1250"}, {Encoding::Windows1251, "windows-1251"},
        {Encoding::Windows1252, "windows-1252"}, {Encoding::Windows1253, "windows-1253"},
        {Encoding::Windows1254, "windows-1254"}, {Encoding::Windows1255, "windows-1255"},
        {Encoding::Windows1256, "windows-1256"}, {Encoding::Windows1257, "windows-1257"},
        {Encoding::Windows1258, "windows-1258"}, {Encoding::XMacCyrillic, "x-mac-cyrillic"},
    };
    for (const auto& table : tables) {
        const Index index = readIndex(table.index);
        Walk walk(table.encoding);
        // The index files start at byte 0x80, so the ASCII half is checked apart: each byte stands
        // for itself.
        for (unsigned b = 0; b < 0x80; ++b)
            walk.check(bytes({b}), bytes({b}));
        for (unsigned pointer = 0; pointer < 128; ++pointer) {
            const auto found = index.find(pointer);
            // Pointer 33 is byte 0xA1. There is no second byte to read again, so a hole is U+FFFD
            // alone.
            walk.check(bytes({0x80 + pointer}), found != index.end() ? utf8(found->second) : kReplacement);
        }
    }
}

TEST(TextDecoderIndex, Jis0208ThroughShiftJisEucJpAndIso2022Jp)
{
    const Index index = readIndex("jis0208");
    {
        Walk walk(Encoding::ShiftJis);
        // Lead bytes come in two runs, 0x81 to 0x9F and 0xE0 to 0xFC; the bytes between them don't
        // begin a pair.
        for (unsigned lead : {0x81u, 0xE0u})
            for (unsigned l = lead; l <= (lead == 0x81 ? 0x9Fu : 0xFCu); ++l)
                for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                    if (trail == 0x7F)
                        continue;
                    // Each lead has 188 trails: 63 from 0x40 to 0x7E and 125 from 0x80 to 0xFC.
                    // Both offsets close a gap: trail 0x7E gives 62 and 0x80 gives 63, lead 0x9F
                    // gives row 30 and 0xE0 gives row 31.
                    const unsigned pointer
                        = (l - (l < 0xA0 ? 0x81 : 0xC1)) * 188 + trail - (trail < 0x7F ? 0x40 : 0x41);
                    std::string expected;
                    // These are leads 0xF0 to 0xF9: 0xF0 0x40 is (0xF0 - 0xC1) * 188 = 8836 and
                    // reads as U+E000, and 10715 reads as U+E757. The code points are computed, so
                    // the index must hold none of these pointers.
                    if (pointer >= 8836 && pointer <= 10715) {
                        expected = utf8(0xE000 + pointer - 8836); // the user-defined area
                        EXPECT_EQ(index.count(pointer), 0u) << pointer;
                    } else {
                        const auto found = index.find(pointer);
                        expected = found != index.end() ? utf8(found->second) : Walk::missing(trail);
                    }
                    walk.check(bytes({l, trail}), expected);
                }
    }
    // EUC-JP and ISO-2022-JP reach the first 94 rows.
    Walk eucJp(Encoding::EucJp);
    Walk iso2022Jp(Encoding::Iso2022Jp);
    for (unsigned row = 0; row < 94; ++row)
        for (unsigned cell = 0; cell < 94; ++cell) {
            const auto found = index.find(row * 94 + cell);
            // Both trail bytes belong to a two-byte code here, even the ASCII-range ones of
            // ISO-2022-JP, so a hole is U+FFFD with nothing read again.
            const std::string expected = found != index.end() ? utf8(found->second) : kReplacement;
            eucJp.check(bytes({0xA1 + row, 0xA1 + cell}), expected);
            // ESC $ B switches to the two-byte set and ESC ( B back to ASCII; the "x" shows that
            // the decoder did come back, after a hole as well.
            iso2022Jp.check(bytes({0x1B, '$', 'B', 0x21 + row, 0x21 + cell, 0x1B, '(', 'B', 'x'}), expected + "x");
        }
    // Every pointer of the index but the user-defined area's is one of these.
    EXPECT_LE(index.rbegin()->first, (0xFCu - 0xC1) * 188 + 187);
}

TEST(TextDecoderIndex, Jis0212ThroughEucJp)
{
    const Index index = readIndex("jis0212");
    Walk walk(Encoding::EucJp);
    for (unsigned row = 0; row < 94; ++row)
        for (unsigned cell = 0; cell < 94; ++cell) {
            const auto found = index.find(row * 94 + cell);
            // The byte 0x8F selects JIS X 0212 for the two bytes after it. All three are past
            // ASCII, so a hole is a single U+FFFD.
            walk.check(bytes({0x8F, 0xA1 + row, 0xA1 + cell}),
                       found != index.end() ? utf8(found->second) : kReplacement);
        }
    EXPECT_LT(index.rbegin()->first, 94u * 94);
}

TEST(TextDecoderIndex, Big5)
{
    const Index index = readIndex("big5");
    // Pointers that read as a letter and a combining mark, which one index entry can't express.
    // 1133 is 7 * 157 + 34, the bytes 0x88 0x62.
    const std::map<unsigned, std::string> pairs = {
        {1133, "\u00CA\u0304"}, {1135, "\u00CA\u030C"}, {1164, "\u00EA\u0304"}, {1166, "\u00EA\u030C"}};
    Walk walk(Encoding::Big5);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail > 0x7E && trail < 0xA1)
                continue;
            // Trails 0x40 to 0x7E give 0 to 62 and 0xA1 to 0xFE give 63 to 156, hence 157 to a
            // lead.
            const unsigned pointer = (lead - 0x81) * 157 + trail - (trail < 0x7F ? 0x40 : 0x62);
            const auto pair = pairs.find(pointer);
            const auto found = index.find(pointer);
            walk.check(bytes({lead, trail}), pair != pairs.end()  ? pair->second
                                             : found != index.end() ? utf8(found->second)
                                                                    : Walk::missing(trail));
        }
    EXPECT_LT(index.rbegin()->first, 126u * 157);
}

TEST(TextDecoderIndex, EucKr)
{
    const Index index = readIndex("euc-kr");
    Walk walk(Encoding::EucKr);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x41; trail <= 0xFE; ++trail) {
            // The 190 trails run from 0x41 to 0xFE without a gap, so one offset serves them all.
            const auto found = index.find((lead - 0x81) * 190 + trail - 0x41);
            walk.check(bytes({lead, trail}), found != index.end() ? utf8(found->second) : Walk::missing(trail));
        }
    EXPECT_LT(index.rbegin()->first, 126u * 190);
}

TEST(TextDecoderIndex, Gb18030TwoByteCodesInGbkAndGb18030)
{
    const Index index = readIndex("gb18030");
    for (const Encoding encoding : {Encoding::Gbk, Encoding::Gb18030}) {
        Walk walk(encoding);
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                // 0x7F is no trail, so those after it move down by one: 0xD6 0xD0 is 85 * 190 +
                // 143 = 16293, which is U+4E2D.
                const auto found = index.find((lead - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41));
                walk.check(bytes({lead, trail}), found != index.end() ? utf8(found->second) : Walk::missing(trail));
            }
    }
    EXPECT_LT(index.rbegin()->first, 126u * 190);
}

// All 1,587,600 four-byte codes in one text: each reads as the ranges give
// it, or as U+FFFD outside them.
TEST(TextDecoderIndex, Gb18030FourByteCodes)
{
    // Here an entry is the start of a range, not a single character: its first pointer and the
    // code point that goes with it.
    const Index ranges = readIndex("gb18030-ranges");
    // Returns 0 for a pointer with no code point, which no real answer can be, as the lowest range
    // begins at U+0080.
    const auto codePoint = [&ranges](uint32_t pointer) -> uint32_t {
        if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
            return 0;
        if (pointer == 7457)
            return 0xE7C7;
        // upper_bound finds the first range that starts after the pointer, so the one before it
        // holds the pointer, even when the pointer is that range's own start. Pointer 5, in the
        // range from 0, reads as U+0080 + 5 = U+0085.
        const auto range = std::prev(ranges.upper_bound(pointer));
        return range->second + pointer - range->first;
    };
    std::string input, expected;
    // Counts along with the innermost loop, so it equals the code's pointer without the formula: a
    // step of d is 1, of c 10, of b 1,260 and of a 12,600.
    uint32_t pointer = 0;
    for (unsigned a = 0x81; a <= 0xFE; ++a)
        for (unsigned b = 0x30; b <= 0x39; ++b)
            for (unsigned c = 0x81; c <= 0xFE; ++c)
                for (unsigned d = 0x30; d <= 0x39; ++d, ++pointer) {
                    input += bytes({a, b, c, d});
                    const uint32_t c32 = codePoint(pointer);
                    expected += c32 != 0 ? utf8(c32) : kReplacement;
                }
    std::string out;
    TextDecoder::decode(input, Encoding::Gb18030, out);
    // Sizes are compared first, and the texts with a plain ==, so that a failure doesn't print
    // megabytes of text.
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
    // A few by hand: the first range, the one pointer outside them, and the
    // last of the supplementary planes.
    TextDecoder::decode("\x81\x30\x81\x30\x81\x35\xF4\x37\xE3\x32\x9A\x35\x84\x31\xA4\x39\x84\x31\xA5\x30",
                        Encoding::Gb18030, out);
    // 0x84 0x31 0xA4 0x39 is pointer 39419, the last before the gap, and the code after it falls
    // in the gap. The string already held the long text, so this also needs decode to replace what
    // it is given rather than append.
    EXPECT_EQ(out, "\u0080\uE7C7\U0010FFFF\uFFFF\uFFFD");
}
