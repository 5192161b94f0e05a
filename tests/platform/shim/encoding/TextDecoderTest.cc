// test-labels: hostile-input platform-dom
// The decoders read bytes as browsers read them: errors as U+FFFD where the
// standard's algorithms put them, nothing after an error lost, the end of
// the bytes flushed, and well-formed UTF-8 out of any bytes at all.
#include "platform/shim/encoding/TextDecoder.h"

#include "platform/shim/html/HtmlDocument.h"
#include "platform/shim/html/HtmlEncoding.h"
#include "platform/shim/xml/XmlDocument.h"
#include "platform/shim/xml/XmlEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace tesvara::shim;
using namespace std::string_literals;

namespace {

std::string decoded(const std::string& bytes, Encoding encoding)
{
    std::string out;
    TextDecoder::decode(bytes, encoding, out);
    return out;
}

// The UTF-8 decoder as the standard writes it, a byte at a time: the
// reference the fast one is held to.
std::string referenceUtf8(const std::string& input)
{
    std::string out;
    uint32_t needed = 0, seen = 0;
    unsigned lower = 0x80, upper = 0xBF;
    size_t start = 0; // where the character being read began
    for (size_t i = 0; i < input.size();) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (needed == 0) {
            start = i++;
            if (byte < 0x80) {
                out += static_cast<char>(byte);
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                lower = byte == 0xE0 ? 0xA0 : 0x80;
                upper = byte == 0xED ? 0x9F : 0xBF;
                needed = 2;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                lower = byte == 0xF0 ? 0x90 : 0x80;
                upper = byte == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
            } else {
                out += "\uFFFD";
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            // The byte is read again.
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            out += "\uFFFD";
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        ++i;
        if (++seen == needed) {
            out.append(input, start, i - start);
            needed = seen = 0;
        }
    }
    if (needed != 0)
        out += "\uFFFD";
    return out;
}

// Well-formed UTF-8, checked without the code under test.
bool wellFormed(const std::string& text)
{
    return referenceUtf8(text) == text;
}

} // namespace

TEST(TextDecoder, EachEncodingReadsAsBrowsersReadIt)
{
    const struct {
        const char* name;
        Encoding encoding;
        std::string bytes;
        std::string text;
    } cases[] = {
        // UTF-8: one U+FFFD for each maximal invalid subpart.
        {"bad third byte", Encoding::Utf8, "\xE0\xA0\x41", "\uFFFD" "A"},
        {"five-byte form", Encoding::Utf8, "t\xF8\x88\x80\x80\x80z", "t\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz"},
        {"six-byte form", Encoding::Utf8, "t\xFC\x84\x80\x80\x80\x80z", "t\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz"},
        {"past U+10FFFF", Encoding::Utf8, "t\xF4\x90\x80\x80z", "t\uFFFD\uFFFD\uFFFD\uFFFDz"},
        {"lead F5", Encoding::Utf8, "\xF5\x80", "\uFFFD\uFFFD"},
        {"overlong", Encoding::Utf8, "\xC0\xAF\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"surrogate", Encoding::Utf8, "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"cut off", Encoding::Utf8, "a\xF0\x9F\x98", "a\uFFFD"},
        {"whole", Encoding::Utf8, "\xF0\x9F\x98\x80\xC3\xA9", "\U0001F600\u00E9"},
        // The letter before the end is flushed.
        {"windows-1258 last letter", Encoding::Windows1258, "ch\xE0o", "ch\u00E0o"},
        {"windows-1258 C1 controls", Encoding::Windows1258, "a\x81\x8A\x8D\x90\x9A\x9D\x9E",
         "a\u0081\u008A\u008D\u0090\u009A\u009D\u009E"},
        {"windows-1255 last letter", Encoding::Windows1255, "\xF9\xEC\xE5\xED", "\u05E9\u05DC\u05D5\u05DD"},
        {"windows-1255 CA", Encoding::Windows1255, "\xCA", "\u05BA"},
        {"windows-1255 hole", Encoding::Windows1255, "a\xD9" "b", "a\uFFFD" "b"},
        {"windows-1252 C1 bytes", Encoding::Windows1252, "\x80\x81\x8D\x8F\x90\x9D",
         "\u20AC\u0081\u008D\u008F\u0090\u009D"},
        {"KOI8-U", Encoding::Koi8U, "\xAE\xBE", "\u045E\u040E"},
        // An ASCII byte after a bad pair is read again.
        {"EUC-KR", Encoding::EucKr, "\xC8\x85\x41", "\uFFFD" "A"},
        {"EUC-KR bad lead", Encoding::EucKr, "\x80\xFF" "a", "\uFFFD\uFFFD" "a"},
        {"Shift_JIS", Encoding::ShiftJis, "\x85\x40" "1", "\uFFFD@1"},
        {"Shift_JIS 0x80 and katakana", Encoding::ShiftJis, "\x80\xB1\xA0", "\u0080\uFF71\uFFFD"},
        {"Shift_JIS user-defined area", Encoding::ShiftJis, "\xF0\x40", "\uE000"},
        {"GBK digits after a lead", Encoding::Gbk, "\x81\x30\x41", "\uFFFD" "0A"},
        {"gb18030 four bytes cut at the end", Encoding::Gb18030, "a\x81\x30\x81", "a\uFFFD"},
        {"gb18030 bad fourth byte", Encoding::Gb18030, "\x81\x30\x81\x20", "\uFFFD" "0\uFFFD "},
        {"GBK euro", Encoding::Gbk, "\x80", "\u20AC"},
        {"GBK two-byte", Encoding::Gbk, "\xD6\xD0\xCE\xC4", "\u4E2D\u6587"},
        {"Big5 ASCII trail", Encoding::Big5, "\x81\x40" "x", "\uFFFD@x"},
        {"Big5 Hong Kong ideograph", Encoding::Big5, "\xFE\xDD", "\u7809"},
        {"Big5 control pictures", Encoding::Big5, "\xA3\xC0\xA3\xE1", "\u2400\u20AC"},
        {"Big5 letter and mark", Encoding::Big5, "\x88\x62\x88\xA5", "\u00CA\u0304\u00EA\u030C"},
        {"Big5 lone 0x80", Encoding::Big5, "a\x80", "a\uFFFD"},
        {"EUC-JP NEC row 13", Encoding::EucJp, "\xAD\xA1\xAD\xE2", "\u2460\u2116"},
        {"EUC-JP IBM rows", Encoding::EucJp, "\xFC\xE2\xF9\xA1", "\u9AD9\u7E8A"},
        {"EUC-JP lone 0x80", Encoding::EucJp, "\x80\x8D", "\uFFFD\uFFFD"},
        {"EUC-JP half-width katakana", Encoding::EucJp, "\x8E\xB1", "\uFF71"},
        {"EUC-JP JIS X 0212", Encoding::EucJp, "\x8F\xB0\xA1", "\u4E02"},
        {"EUC-JP JIS X 0212 ASCII third byte", Encoding::EucJp, "\x8F\xB0" "A", "\uFFFD" "A"},
        {"EUC-JP cut off", Encoding::EucJp, "\x8F\xB0", "\uFFFD"},
        // ISO-2022-JP: escapes switch sets; two switches in a row are an
        // error, and so is an escape that is not one.
        {"ISO-2022-JP", Encoding::Iso2022Jp, "a\x1B$B\x30\x21\x1B(Bb", "a\u4E9C" "b"},
        {"ISO-2022-JP Roman", Encoding::Iso2022Jp, "\x1B(J\x5C\x7E", "\u00A5\u203E"},
        {"ISO-2022-JP katakana", Encoding::Iso2022Jp, "\x1B(I\x31", "\uFF71"},
        {"ISO-2022-JP empty switch", Encoding::Iso2022Jp, "\x1B$B\x1B(Bx", "\uFFFDx"},
        {"ISO-2022-JP bad escape", Encoding::Iso2022Jp, "\x1B$Ax", "\uFFFD$Ax"},
        {"ISO-2022-JP escape at the end", Encoding::Iso2022Jp, "x\x1B", "x\uFFFD"},
        {"ISO-2022-JP shift out", Encoding::Iso2022Jp, "\x0E" "a", "\uFFFD" "a"},
        {"ISO-2022-JP cut off", Encoding::Iso2022Jp, "\x1B$B\x30", "\uFFFD"},
        // UTF-16.
        {"UTF-16LE pair", Encoding::Utf16Le, "\x3D\xD8\x00\xDE"s, "\U0001F600"},
        {"UTF-16BE lone leading surrogate", Encoding::Utf16Be, "\xD8\x3D\x00\x41"s, "\uFFFD" "A"},
        {"UTF-16LE lone trailing surrogate", Encoding::Utf16Le, "\x00\xDC\x41\x00"s, "\uFFFD" "A"},
        {"UTF-16LE odd byte", Encoding::Utf16Le, "\x41\x00\x42"s, "A\uFFFD"},
        {"UTF-16LE surrogate and odd byte", Encoding::Utf16Le, "\x3D\xD8\x42"s, "\uFFFD"},
        // The others.
        {"x-user-defined", Encoding::XUserDefined, "a\x80\xFF", "a\uF780\uF7FF"},
        {"replacement", Encoding::Replacement, "<b>x</b>", "\uFFFD"},
        {"replacement of nothing", Encoding::Replacement, "", ""},
        {"ISO-8859-8-I", Encoding::Iso8859_8I, "\xE0\xA1", "\u05D0\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(c.bytes, c.encoding), c.text) << c.name;
}

// Invalid UTF-8 in a feed no longer stops it parsing: each bad sequence is
// U+FFFD in the text.
TEST(TextDecoder, AFeedWithInvalidUtf8Parses)
{
    const struct {
        std::string bytes;
        const char* title;
    } cases[] = {
        {"t\xF4\x90\x80\x80z", "t\uFFFD\uFFFD\uFFFD\uFFFDz"},
        {"t\xF8\x88\x80\x80\x80z", "t\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz"},
        {"t\xFC\x84\x80\x80\x80\x80z", "t\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz"},
        {"t\xF5\x80z", "t\uFFFD\uFFFDz"},
        {"t\xF7\xBF\xBF\xBFz", "t\uFFFD\uFFFD\uFFFD\uFFFDz"},
        {"t\xE0\xA0\x41", "t\uFFFD" "A"},
    };
    for (const auto& c : cases) {
        std::string refusal;
        const auto feed
            = XmlDocument::load("<rss><channel><title>" + c.bytes + "</title></channel></rss>", "", &refusal);
        ASSERT_TRUE(feed) << c.bytes << ": " << refusal;
        EXPECT_EQ(feed->documentElement().text(), c.title) << c.bytes;
    }
}

// The last letter of a page or feed in windows-1255 or windows-1258 is
// read, not held back.
TEST(TextDecoder, TheLastLetterOfAPageIsRead)
{
    const struct {
        const char* charset;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"windows-1258", "ch\xE0o", "ch\u00E0o"},
        {"windows-1255", "\xF9\xEC\xE5\xED", "\u05E9\u05DC\u05D5\u05DD"},
    };
    for (const auto& c : cases) {
        std::string refusal;
        const auto page
            = HtmlDocument::parse("<p>" + c.bytes, &refusal, std::string("text/html; charset=") + c.charset);
        ASSERT_TRUE(page) << refusal;
        EXPECT_EQ(page->body().innerText(), c.text) << c.charset;
        const auto feed = XmlDocument::load("<r>" + c.bytes + "</r>", c.charset, &refusal);
        ASSERT_TRUE(feed) << refusal;
        EXPECT_EQ(feed->documentElement().text(), c.text) << c.charset;
    }
}

// The fast UTF-8 decoder gives what the standard's byte-at-a-time one
// gives, on bytes chosen to hit its edges.
TEST(TextDecoder, Utf8MatchesTheStandardsDecoderOnRandomBytes)
{
    std::mt19937 random(20260521);
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                   0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 24, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 3 == 0 ? random() % 256 : edges[random() % sizeof edges]);
        const std::string expected = referenceUtf8(bytes);
        ASSERT_EQ(decoded(bytes, Encoding::Utf8), expected) << round;
        ASSERT_EQ(TextDecoder::isWellFormedUtf8(bytes), expected == bytes) << round;
        std::string buffer;
        ASSERT_EQ(TextDecoder::toUtf8(bytes, Encoding::Utf8, buffer), expected) << round;
    }
}

// Whatever the bytes, every decoder gives well-formed UTF-8, and so do the
// page's and the feed's roads to their parsers.
TEST(TextDecoder, AnyBytesDecodeToWellFormedUtf8)
{
    std::mt19937 random(87);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 64, '\0');
        // Mostly bytes past ASCII, with escapes, digits and markup among them.
        const char specials[] = {'\x1B', '$', '(', 'B', '0', '9', '<', '>', '\0'};
        for (char& c : bytes)
            c = static_cast<char>(random() % 4 == 0 ? specials[random() % sizeof specials] : 0x80 + random() % 128);
        for (int e = 0; e <= static_cast<int>(Encoding::XUserDefined); ++e) {
            const auto encoding = static_cast<Encoding>(e);
            const std::string text = decoded(bytes, encoding);
            ASSERT_TRUE(wellFormed(text)) << EncodingLabels::name(encoding) << " round " << round;
            // Nothing is lost: at least one character for every four bytes.
            if (encoding != Encoding::Replacement) {
                ASSERT_GE(text.size(), bytes.size() / 4) << EncodingLabels::name(encoding);
            }
        }
        std::string buffer;
        ASSERT_TRUE(wellFormed(std::string(HtmlEncoding::toUtf8(bytes, buffer)))) << round;
        ASSERT_TRUE(wellFormed(XmlEncoding::toUtf8(bytes))) << round;
        ASSERT_TRUE(wellFormed(XmlEncoding::toUtf8("\0\0\xFE\xFF"s + bytes))) << round;
    }
}
