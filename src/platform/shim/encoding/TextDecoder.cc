/*
 * Decodes bytes of any supported encoding into UTF-8. TextDecoder::decode picks one decoder by
 * encoding, and that decoder appends code points through a Utf8Writer, which grows the output
 * string and trims it at the end. Malformed input never stops the work: it becomes U+FFFD, and the
 * decoders differ mainly in how many bytes one error takes. A single byte scanner for UTF-8 serves
 * decoding, checking and counting, so the three agree on where sequences end. The lookup tables
 * come from EncodingIndexes, where an entry of 0 means no character.
 */
#include "platform/shim/encoding/TextDecoder.h"

#include "platform/shim/encoding/EncodingIndexes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace tesvara::shim {

namespace {

using Byte = unsigned char;
namespace idx = EncodingIndexes;

constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// How many bytes from p on are ASCII, eight at a time.
inline size_t asciiPrefix(const Byte* p, size_t n)
{
    // The word is loaded with memcpy because p may be unaligned. Counting trailing zero bits
    // relies on little-endian order, where the first byte is the lowest. For 41 42 C3 the lowest
    // high bit is bit 23, and 23 >> 3 gives 2 ASCII bytes.
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if (const uint64_t high = word & kHighBits)
            return i + static_cast<size_t>(__builtin_ctzll(high) >> 3);
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// UTF-8 written into a string grown as it fills; `finish` trims it to what
// was written. Each `put` needs `reserve` of 4 bytes first.
class Utf8Writer {
public:
    // Clears `out` at once, so the input bytes must not lie in that same string. The 16 extra
    // bytes leave room for a few characters even when `expected` is 0.
    Utf8Writer(std::string& out, size_t expected) : out_(out)
    {
        out_.clear();
        out_.resize(expected + 16);
        at_ = out_.data();
        end_ = at_ + out_.size();
    }

    // Room is asked for ahead, so that put and packed can write through the raw pointer without a
    // check of their own.
    void reserve(size_t bytes)
    {
        if (static_cast<size_t>(end_ - at_) < bytes)
            grow(bytes);
    }

    // Reserves its own room, but may use all of it up, so a put after it needs a new reserve.
    void copy(const Byte* p, size_t n)
    {
        reserve(n);
        std::memcpy(at_, p, n);
        at_ += n;
    }

    // Picks the length from the size of the code point. U+20AC takes the three-byte branch: E0 |
    // 2, 80 | 02 and 80 | 2C make E2 82 AC.
    void put(uint32_t c)
    {
        if (c < 0x80) {
            *at_++ = static_cast<char>(c);
        } else if (c < 0x800) {
            at_[0] = static_cast<char>(0xC0 | c >> 6);
            at_[1] = static_cast<char>(0x80 | (c & 0x3F));
            at_ += 2;
        } else if (c < 0x10000) {
            at_[0] = static_cast<char>(0xE0 | c >> 12);
            at_[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            at_[2] = static_cast<char>(0x80 | (c & 0x3F));
            at_ += 3;
        } else {
            at_[0] = static_cast<char>(0xF0 | c >> 18);
            at_[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
            at_[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            at_[3] = static_cast<char>(0x80 | (c & 0x3F));
            at_ += 4;
        }
    }

    void error() { put(0xFFFD); }

    // Up to four bytes of UTF-8, written whole and counted by `length`.
    void packed(const char (&bytes)[4], size_t length)
    {
        // Copying a fixed four bytes is cheaper than a variable length. The surplus is overwritten
        // by the next character or cut off by finish, but four bytes must be free even for a
        // shorter one.
        std::memcpy(at_, bytes, 4);
        at_ += length;
    }

    // Without this call the string would keep its unused tail.
    void finish() { out_.resize(static_cast<size_t>(at_ - out_.data())); }

private:
    // The resize may move the text, so the position is kept as an offset and both pointers are set
    // again. With 116 bytes in all, 110 used and 64 asked for, the new size is the larger of 232
    // and 4270.
    void grow(size_t bytes)
    {
        const size_t used = static_cast<size_t>(at_ - out_.data());
        out_.resize(std::max(out_.size() * 2, used + bytes + 4096));
        at_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }

    std::string& out_;
    char* at_;
    char* end_;
};

// ---- UTF-8 -----------------------------------------------------------------

enum class Utf8Step { Character, Invalid, CutOff };

// The sequence at a byte past ASCII: a well-formed character, the start of
// one that the bytes' end cuts off, or an invalid sequence (its lead and the
// bytes that fit after it: the maximal subpart, read as one U+FFFD; the byte
// that does not fit starts afresh). `length`: its bytes.
inline Utf8Step utf8StepAt(const Byte* p, const Byte* end, size_t& length)
{
    // p must be below end. low and high bound the second byte only. After E0 and F0 they shut out
    // overlong forms, after ED the surrogates, and after F4 everything above U+10FFFF.
    const Byte c = *p;
    Byte low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        // These are stray continuation bytes, C0 and C1, which could only begin overlong forms,
        // and F5 to FF, which lie beyond Unicode.
        length = 1;
        return Utf8Step::Invalid;
    }
    const size_t available = static_cast<size_t>(end - p);
    for (size_t i = 1; i < length; ++i) {
        // Tested before p[i] is read, so nothing past the end is touched. E2 82 at the end is cut
        // off with length 2, while E2 82 41 is invalid with length 2 and 41 is read anew.
        if (i == available) {
            length = i;
            return Utf8Step::CutOff;
        }
        const bool fits = i == 1 ? p[1] >= low && p[1] <= high : p[i] >= 0x80 && p[i] <= 0xBF;
        if (!fits) {
            length = i;
            return Utf8Step::Invalid;
        }
    }
    return Utf8Step::Character;
}

// How many bytes from p on are well-formed UTF-8.
size_t utf8ValidPrefix(const Byte* p, size_t n)
{
    const Byte* const start = p;
    const Byte* const end = p + n;
    while (p < end) {
        p += asciiPrefix(p, static_cast<size_t>(end - p));
        // Runs of two- and three-byte characters, the common text past
        // ASCII, without leaving the loop.
        while (p < end && *p >= 0x80) {
            const Byte c = *p;
            // C2 to DF take any continuation byte, so the mask test is enough. The three-byte
            // branch leaves out E0 and ED, whose second byte has a narrower range. Those two,
            // four-byte characters and everything malformed or cut off go to utf8StepAt.
            if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                p += 2;
            } else if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && end - p >= 3 && (p[1] & 0xC0) == 0x80
                       && (p[2] & 0xC0) == 0x80) {
                p += 3;
            } else {
                size_t length;
                if (utf8StepAt(p, end, length) != Utf8Step::Character)
                    return static_cast<size_t>(p - start);
                p += length;
            }
        }
    }
    return n;
}

void decodeUtf8(const Byte* p, size_t n, Utf8Writer& out)
{
    const Byte* const end = p + n;
    while (p < end) {
        // Copies the well-formed stretch whole, then writes one U+FFFD for the sequence that
        // stopped it, whether invalid or cut off. 61 E2 82 62 gives "a", U+FFFD and "b". The
        // reported length is at least 1, so the loop always moves on.
        const size_t valid = utf8ValidPrefix(p, static_cast<size_t>(end - p));
        out.copy(p, valid);
        p += valid;
        if (p == end)
            break;
        size_t length;
        utf8StepAt(p, end, length);
        out.reserve(4);
        out.error();
        p += length;
    }
}

// ---- UTF-16 ----------------------------------------------------------------

void decodeUtf16(const Byte* p, size_t n, bool bigEndian, Utf8Writer& out)
{
    size_t i = 0;
    // The leading surrogate waiting for its other half; 0 when none is.
    uint32_t leadingSurrogate = 0;
    while (true) {
        // Enough for a round, since each path through the loop writes at most one character.
        out.reserve(4);
        if (n - i < 2) {
            // A byte left over, or a leading surrogate with nothing after it.
            if (n - i == 1 || leadingSurrogate != 0)
                out.error();
            break;
        }
        // The little-endian bytes 3D D8 00 DE give D83D and then DE00, which combine to 10000 +
        // (3D << 10) + 200 = U+1F600.
        const uint32_t unit = bigEndian ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]);
        i += 2;
        if (leadingSurrogate != 0) {
            const uint32_t leading = leadingSurrogate;
            // Cleared before the unit is judged, so that a unit given back below is read as an
            // ordinary one and the loop does not repeat itself.
            leadingSurrogate = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                out.put(0x10000 + ((leading - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            // The unit is read again on its own.
            i -= 2;
            out.error();
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            leadingSurrogate = unit;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out.error();
            continue;
        }
        out.put(unit);
    }
}

// ---- Single-byte encodings -------------------------------------------------

// The UTF-8 of each byte past ASCII, U+FFFD where the index has none.
struct SingleByteUtf8 {
    // Indexed by the byte minus 0x80. Each entry is four bytes wide, whatever its length, because
    // packed copies four.
    char bytes[128][4];
    Byte lengths[128];
};

const SingleByteUtf8& singleByteUtf8(size_t table)
{
    // Made for all the tables together on first use. Each index entry goes through a Utf8Writer
    // once, so decoding later only copies ready bytes.
    static const std::array<SingleByteUtf8, idx::kSingleByteTables> tables = [] {
        std::array<SingleByteUtf8, idx::kSingleByteTables> made{};
        for (size_t t = 0; t < idx::kSingleByteTables; ++t) {
            for (size_t b = 0; b < 128; ++b) {
                const uint32_t c = idx::kSingleByte[t][b] != 0 ? idx::kSingleByte[t][b] : 0xFFFD;
                std::string utf8;
                Utf8Writer writer(utf8, 4);
                writer.put(c);
                writer.finish();
                std::memcpy(made[t].bytes[b], utf8.data(), utf8.size());
                made[t].lengths[b] = static_cast<Byte>(utf8.size());
            }
        }
        return made;
    }();
    return tables[table];
}

void decodeSingleByte(const Byte* p, size_t n, size_t table, Utf8Writer& out)
{
    const SingleByteUtf8& utf8 = singleByteUtf8(table);
    size_t i = 0;
    while (i < n) {
        const size_t run = asciiPrefix(p + i, n - i);
        out.copy(p + i, run);
        i += run;
        // Bytes past ASCII until the next ASCII one.
        out.reserve(4 * 16);
        // The limit of 16 matches the room reserved for 16 characters of four bytes. A longer run
        // goes on in the next round, where the ASCII prefix is simply empty.
        for (size_t k = 0; k < 16 && i < n && p[i] >= 0x80; ++k, ++i)
            out.packed(utf8.bytes[p[i] - 0x80], utf8.lengths[p[i] - 0x80]);
    }
}

void decodeUserDefined(const Byte* p, size_t n, Utf8Writer& out)
{
    for (size_t i = 0; i < n; ++i) {
        out.reserve(4);
        // Bytes past ASCII map to a private-use block: 0x80 becomes U+F780 and 0xFF becomes
        // U+F7FF.
        out.put(p[i] < 0x80 ? p[i] : 0xF780u + p[i] - 0x80u);
    }
}

// The loop of the decoders whose bytes past ASCII start codes of one to
// four bytes: ASCII runs are copied whole, and `code` reads the code at a
// byte past ASCII, writes it (at most 8 bytes of UTF-8) and says how many
// bytes it took; an ASCII byte after a bad lead is left for the next round.
template <typename Code>
void decodeCodes(const Byte* p, size_t n, Utf8Writer& out, Code code)
{
    size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            const size_t run = asciiPrefix(p + i, n - i);
            out.copy(p + i, run);
            i += run;
            continue;
        }
        out.reserve(8);
        // `code` must take at least one byte and no more than are left; otherwise the loop would
        // stand still or i would pass n and n - i would wrap around.
        i += code(p + i, n - i);
    }
}

inline bool inRange(Byte b, Byte low, Byte high)
{
    return b >= low && b <= high;
}

// ---- Chinese ---------------------------------------------------------------
// A byte's place among the second bytes of a two-byte code, when it is one
// (two ranges, taken as one run of columns), else kNotTrail: one load in
// place of range tests that text in these encodings keeps mispredicting.
constexpr Byte kNotTrail = 0xFF;

// The second range goes on counting where the first stopped: for gb18030, 0x40 is 0, 0x7E is 62,
// 0x80 is 63 and 0xFE is 189. Columns stay below kNotTrail, so the marker cannot be mistaken for
// one.
constexpr std::array<Byte, 256> trailColumns(Byte low1, Byte high1, Byte low2, Byte high2)
{
    std::array<Byte, 256> columns{};
    for (size_t b = 0; b < 256; ++b)
        columns[b] = kNotTrail;
    Byte column = 0;
    for (size_t b = low1; b <= high1; ++b)
        columns[b] = column++;
    for (size_t b = low2; b <= high2; ++b)
        columns[b] = column++;
    return columns;
}

// The ranges give 190, 157 and 188 columns, the same numbers the decoders multiply the lead byte's
// row by. A change to a range must change its multiplier too.
constexpr std::array<Byte, 256> kGb18030Trail = trailColumns(0x40, 0x7E, 0x80, 0xFE);
constexpr std::array<Byte, 256> kBig5Trail = trailColumns(0x40, 0x7E, 0xA1, 0xFE);
constexpr std::array<Byte, 256> kShiftJisTrail = trailColumns(0x40, 0x7E, 0x80, 0xFC);


// The code point of a four-byte gb18030 pointer; 0 for none.
uint32_t gb18030RangesCodePoint(uint32_t pointer)
{
    // The pointers between the two bounds have no character. 189000 is U+10000 and 1237575 is
    // U+10FFFF.
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
        return 0;
    if (pointer == 7457)
        return 0xE7C7;
    const idx::Gb18030Range* const ranges = idx::kGb18030Ranges;
    // Finds the last range that starts at or before the pointer: upper_bound gives the first one
    // starting after it, and the step back needs at least one before that. The ranges must be
    // sorted by pointer. Inside a range, code points rise in step with pointers.
    const idx::Gb18030Range* const last
        = std::upper_bound(ranges, ranges + idx::kGb18030RangesSize, pointer,
                           [](uint32_t value, const idx::Gb18030Range& range) { return value < range.pointer; })
          - 1;
    return last->codePoint + pointer - last->pointer;
}

// Both GBK and gb18030 read with the gb18030 decoder.
void decodeGb18030(const Byte* p, size_t n, Utf8Writer& out)
{
    decodeCodes(p, n, out, [&out](const Byte* at, size_t left) -> size_t {
        const Byte first = at[0];
        // A lone 0x80 is the euro sign, as in the Windows form of GBK.
        if (first == 0x80) {
            out.put(0x20AC);
            return 1;
        }
        if (first == 0xFF || left == 1) {
            out.error();
            return 1;
        }
        const Byte second = at[1];
        if (inRange(second, 0x30, 0x39)) {
            // A four-byte code. The end of the bytes inside it is one error.
            if (left == 2 || (inRange(at[2], 0x81, 0xFE) && left == 3)) {
                out.error();
                return left;
            }
            const Byte third = at[2];
            const Byte fourth = inRange(third, 0x81, 0xFE) ? at[3] : 0;
            // Only the first byte is used up: 81 30 41 gives U+FFFD and then the text "0A".
            if (!inRange(third, 0x81, 0xFE) || !inRange(fourth, 0x30, 0x39)) {
                // The bytes after the first are read again.
                out.error();
                return 1;
            }
            // Mixed-radix number of 10 fourth bytes, 126 third bytes and 10 second bytes, hence
            // the steps 10, 1260 and 12600. 90 30 81 30 gives 15 * 12600 = 189000, which is
            // U+10000.
            const uint32_t pointer = (first - 0x81u) * 12600 + (second - 0x30u) * 1260 + (third - 0x81u) * 10
                                     + (fourth - 0x30u);
            const uint32_t c = gb18030RangesCodePoint(pointer);
            if (c != 0)
                out.put(c);
            else
                out.error();
            return 4;
        }
        uint32_t c = 0;
        if (const Byte column = kGb18030Trail[second]; column != kNotTrail) {
            // Lead B0 with B0's row 47 and second byte A1 in column 96 gives 47 * 190 + 96 = 9026.
            // The size test guards the table, and a pointer beyond it leaves c at 0, an error.
            const size_t pointer = (first - 0x81u) * 190 + column;
            if (pointer < idx::kGb18030Size)
                c = idx::kGb18030[pointer];
        }
        if (c != 0) {
            out.put(c);
            return 2;
        }
        out.error();
        // An ASCII byte after the bad lead is read again.
        return second < 0x80 ? 1 : 2;
    });
}

void decodeBig5(const Byte* p, size_t n, Utf8Writer& out)
{
    decodeCodes(p, n, out, [&out](const Byte* at, size_t left) -> size_t {
        const Byte leading = at[0];
        if (!inRange(leading, 0x81, 0xFE) || left == 1) {
            out.error();
            return 1;
        }
        const Byte trail = at[1];
        uint32_t c = 0;
        if (const Byte column = kBig5Trail[trail]; column != kNotTrail) {
            const size_t pointer = (leading - 0x81u) * 157 + column;
            // Four codes are a letter and a combining mark.
            switch (pointer) {
            case 1133:
            case 1135:
            case 1164:
            case 1166:
                // Handled before the table, which gives one code point per pointer. 88 62 is row
                // 7, column 34, so 7 * 157 + 34 = 1133, and writes U+00CA U+0304.
                out.put(pointer < 1164 ? 0x00CA : 0x00EA);
                out.put(pointer == 1133 || pointer == 1164 ? 0x0304 : 0x030C);
                return 2;
            default:
                break;
            }
            if (pointer < idx::kBig5Size)
                c = idx::kBig5[pointer];
        }
        if (c != 0) {
            out.put(c);
            return 2;
        }
        out.error();
        // An ASCII trail is left to be read as text, so a bad lead cannot swallow markup such as
        // "<". Any other trail is used up with its lead.
        return trail < 0x80 ? 1 : 2;
    });
}

// ---- Japanese --------------------------------------------------------------

inline uint32_t jis0208(size_t pointer)
{
    // Shared by the three Japanese decoders; 0 stands both for a pointer past the table and for an
    // empty entry.
    return pointer < idx::kJis0208Size ? idx::kJis0208[pointer] : 0;
}

void decodeEucJp(const Byte* p, size_t n, Utf8Writer& out)
{
    decodeCodes(p, n, out, [&out](const Byte* at, size_t left) -> size_t {
        Byte leading = at[0];
        if (!(leading == 0x8E || leading == 0x8F || inRange(leading, 0xA1, 0xFE)) || left == 1) {
            out.error();
            return 1;
        }
        Byte trail = at[1];
        if (leading == 0x8E && inRange(trail, 0xA1, 0xDF)) {
            // Half-width katakana: 8E B1 gives FF61 - A1 + B1 = U+FF71.
            out.put(0xFF61 - 0xA1 + trail);
            return 2;
        }
        bool jis0212 = false;
        size_t used = 1; // bytes before the trail
        // 8F announces a three-byte code from JIS X 0212. Moving the next two bytes into leading
        // and trail lets both forms share the pointer sum below, and `used` remembers the extra
        // byte.
        if (leading == 0x8F && inRange(trail, 0xA1, 0xFE)) {
            if (left == 2) {
                out.error();
                return left;
            }
            jis0212 = true;
            leading = trail;
            trail = at[2];
            used = 2;
        }
        uint32_t c = 0;
        if (inRange(leading, 0xA1, 0xFE) && inRange(trail, 0xA1, 0xFE)) {
            // Both sets are squares of 94 by 94: A4 A2 gives 3 * 94 + 1 = 283.
            const size_t pointer = (leading - 0xA1u) * 94 + trail - 0xA1u;
            if (!jis0212)
                c = jis0208(pointer);
            else if (pointer < idx::kJis0212Size)
                c = idx::kJis0212[pointer];
        }
        if (c != 0) {
            out.put(c);
            return used + 1;
        }
        out.error();
        // When the trail is ASCII, the bytes before it are used up and it is read again, for
        // two-byte and three-byte codes alike.
        return trail < 0x80 ? used : used + 1;
    });
}

void decodeShiftJis(const Byte* p, size_t n, Utf8Writer& out)
{
    decodeCodes(p, n, out, [&out](const Byte* at, size_t left) -> size_t {
        const Byte leading = at[0];
        if (!(inRange(leading, 0x81, 0x9F) || inRange(leading, 0xE0, 0xFC)) || left == 1) {
            // Single bytes: 0x80 stands for itself and A1 to DF are half-width katakana. The rest,
            // including a valid lead at the very end, is an error.
            if (leading == 0x80)
                out.put(0x80);
            else if (inRange(leading, 0xA1, 0xDF))
                out.put(0xFF61 - 0xA1 + leading);
            else
                out.error();
            return 1;
        }
        const Byte trail = at[1];
        uint32_t c = 0;
        if (const Byte column = kShiftJisTrail[trail]; column != kNotTrail) {
            // The lead ranges form one run of rows: 81 to 9F are rows 0 to 30, and E0 goes on at
            // E0 - C1 = 31. Pointer 8836 is F0 40 and maps to U+E000; 10715 is F9 FC and maps to
            // U+E757.
            const size_t pointer = (leading - (leading < 0xA0 ? 0x81u : 0xC1u)) * 188 + column;
            // The user-defined area of the Windows code page.
            if (pointer >= 8836 && pointer <= 10715)
                c = static_cast<uint32_t>(0xE000 - 8836 + pointer);
            else
                c = jis0208(pointer);
        }
        if (c != 0) {
            out.put(c);
            return 2;
        }
        out.error();
        return trail < 0x80 ? 1 : 2;
    });
}

// ISO-2022-JP switches between character sets with escape sequences. A
// byte given back to the text is read again by moving back over it: what is
// given back is always the bytes read last.
void decodeIso2022Jp(const Byte* p, size_t n, Utf8Writer& out)
{
    enum State { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };
    // `state` says how the next byte is read; `outputState` is the character set last switched to,
    // where a broken escape returns. `leading` holds either a lead byte or the second byte of an
    // escape. `output` is true after a switch until a byte is read as text or an escape fails.
    State state = Ascii;
    State outputState = Ascii;
    Byte leading = 0;
    bool output = false;
    size_t i = 0;
    while (true) {
        out.reserve(4);
        // The end is passed through the states like a byte, so that a half-read character or
        // escape gets its error. The states that wait for a new character are the ones that
        // return.
        const bool atEnd = i >= n;
        const Byte b = atEnd ? 0 : p[i];
        switch (state) {
        case Ascii:
        case Roman:
            if (atEnd)
                return;
            ++i;
            // `output` is left alone here, so that an escape directly following another can be
            // noticed.
            if (b == 0x1B) {
                state = EscapeStart;
                continue;
            }
            output = false;
            // Shift-out and shift-in are refused along with bytes past ASCII. Roman differs from
            // ASCII in two places: 5C is the yen sign and 7E the overline.
            if (b > 0x7F || b == 0x0E || b == 0x0F)
                out.error();
            else if (state == Roman && b == 0x5C)
                out.put(0x00A5);
            else if (state == Roman && b == 0x7E)
                out.put(0x203E);
            else
                out.put(b);
            continue;
        case Katakana:
            if (atEnd)
                return;
            ++i;
            if (b == 0x1B) {
                state = EscapeStart;
                continue;
            }
            output = false;
            // 0x21 maps to U+FF61 and 0x5F to U+FF9F.
            if (inRange(b, 0x21, 0x5F))
                out.put(0xFF61 - 0x21 + b);
            else
                out.error();
            continue;
        case LeadByte:
            if (atEnd)
                return;
            ++i;
            if (b == 0x1B) {
                state = EscapeStart;
                continue;
            }
            output = false;
            if (inRange(b, 0x21, 0x7E)) {
                leading = b;
                state = TrailByte;
            } else {
                out.error();
            }
            continue;
        case TrailByte:
            if (atEnd) {
                // Moving to LeadByte makes the next round return, so the missing second byte costs
                // exactly one error.
                state = LeadByte;
                out.error();
                continue;
            }
            ++i;
            if (b == 0x1B) {
                // The lead byte before the escape is lost with one error, and the escape itself is
                // still read.
                state = EscapeStart;
                out.error();
                continue;
            }
            state = LeadByte;
            if (inRange(b, 0x21, 0x7E)) {
                const uint32_t c = jis0208((leading - 0x21u) * 94 + b - 0x21u);
                if (c != 0) {
                    out.put(c);
                    continue;
                }
            }
            out.error();
            continue;
        case EscapeStart:
            // Only "$" and "(" can follow. The byte is kept in `leading` because the next state
            // needs both to pick the character set.
            if (!atEnd && (b == 0x24 || b == 0x28)) {
                ++i;
                leading = b;
                state = Escape;
                continue;
            }
            // The byte after the escape is read again.
            output = false;
            state = outputState;
            out.error();
            continue;
        case Escape: {
            const Byte first = leading;
            leading = 0;
            State next = EscapeStart; // none
            if (!atEnd && first == 0x28 && b == 0x42)
                next = Ascii;
            else if (!atEnd && first == 0x28 && b == 0x4A)
                next = Roman;
            else if (!atEnd && first == 0x28 && b == 0x49)
                next = Katakana;
            else if (!atEnd && first == 0x24 && (b == 0x40 || b == 0x42))
                next = LeadByte;
            if (next != EscapeStart) {
                ++i;
                state = outputState = next;
                // ESC $ B directly followed by ESC ( B writes one U+FFFD at the second switch. The
                // first switch of a text finds `output` false and writes nothing.
                const bool hadOutput = output;
                output = true;
                // Two switches with nothing between them.
                if (hadOutput)
                    out.error();
                continue;
            }
            // Not an escape sequence: its second byte (and the one after
            // it) are read again.
            --i;
            output = false;
            state = outputState;
            out.error();
            continue;
        }
        }
    }
}

// ---- Korean ----------------------------------------------------------------

void decodeEucKr(const Byte* p, size_t n, Utf8Writer& out)
{
    decodeCodes(p, n, out, [&out](const Byte* at, size_t left) -> size_t {
        const Byte leading = at[0];
        if (!inRange(leading, 0x81, 0xFE) || left == 1) {
            out.error();
            return 1;
        }
        const Byte trail = at[1];
        uint32_t c = 0;
        // The trail range has no gap, so no column table is needed: 0x41 to 0xFE are 190 columns.
        // B0 A1 gives 47 * 190 + 96 = 9026.
        if (inRange(trail, 0x41, 0xFE)) {
            const size_t pointer = (leading - 0x81u) * 190 + (trail - 0x41u);
            if (pointer < idx::kEucKrSize)
                c = idx::kEucKr[pointer];
        }
        if (c != 0) {
            out.put(c);
            return 2;
        }
        out.error();
        return trail < 0x80 ? 1 : 2;
    });
}

// What the text is likely to take, to start with.
size_t expectedSize(size_t bytes, Encoding encoding)
{
    // Only a starting size: a low guess costs a regrow and a high one is trimmed. Two-byte codes
    // mostly become three bytes of UTF-8, hence half as much again.
    switch (encoding) {
    case Encoding::Utf8:
    case Encoding::Replacement:
        return bytes;
    case Encoding::Utf16Be:
    case Encoding::Utf16Le:
    case Encoding::Gbk:
    case Encoding::Gb18030:
    case Encoding::Big5:
    case Encoding::EucJp:
    case Encoding::Iso2022Jp:
    case Encoding::ShiftJis:
    case Encoding::EucKr:
        return bytes + bytes / 2;
    default:
        return bytes + bytes / 4;
    }
}

} // namespace

void TextDecoder::decode(std::string_view bytes, Encoding encoding, std::string& out)
{
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const size_t n = bytes.size();
    Utf8Writer writer(out, expectedSize(n, encoding));
    switch (encoding) {
    case Encoding::Utf8:
        decodeUtf8(p, n, writer);
        break;
    case Encoding::Utf16Be:
    case Encoding::Utf16Le:
        decodeUtf16(p, n, encoding == Encoding::Utf16Be, writer);
        break;
    case Encoding::Iso8859_8I:
        // This value lies outside the run of single-byte encodings in the enum, so the subtraction
        // in the default case would give a wrong table. It borrows the ISO-8859-8 one.
        decodeSingleByte(p, n, static_cast<size_t>(Encoding::Iso8859_8) - static_cast<size_t>(Encoding::Ibm866),
                         writer);
        break;
    case Encoding::Gbk:
    case Encoding::Gb18030:
        decodeGb18030(p, n, writer);
        break;
    case Encoding::Big5:
        decodeBig5(p, n, writer);
        break;
    case Encoding::EucJp:
        decodeEucJp(p, n, writer);
        break;
    case Encoding::Iso2022Jp:
        decodeIso2022Jp(p, n, writer);
        break;
    case Encoding::ShiftJis:
        decodeShiftJis(p, n, writer);
        break;
    case Encoding::EucKr:
        decodeEucKr(p, n, writer);
        break;
    case Encoding::Replacement:
        // The whole document is one error.
        if (n > 0)
            writer.error();
        break;
    case Encoding::XUserDefined:
        decodeUserDefined(p, n, writer);
        break;
    default:
        // Table 0 belongs to Ibm866, so Iso8859_2 gives 1. An encoding added to the enum without a
        // case of its own would land here and index the tables wrongly.
        decodeSingleByte(p, n, static_cast<size_t>(encoding) - static_cast<size_t>(Encoding::Ibm866), writer);
        break;
    }
    writer.finish();
}

std::string_view TextDecoder::toUtf8(std::string_view bytes, Encoding encoding, std::string& buffer)
{
    // Well-formed UTF-8 comes back as a view of the input with `buffer` untouched; otherwise the
    // view points into `buffer` and lasts only until that changes. Callers must keep both alive
    // while they use the result.
    if (encoding == Encoding::Utf8 && isWellFormedUtf8(bytes))
        return bytes;
    decode(bytes, encoding, buffer);
    return buffer;
}

bool TextDecoder::isWellFormedUtf8(std::string_view bytes)
{
    // Empty input counts as well-formed, as 0 equals 0.
    return utf8ValidPrefix(reinterpret_cast<const Byte*>(bytes.data()), bytes.size()) == bytes.size();
}

TextDecoder::Utf8Count TextDecoder::countUtf8(std::string_view bytes)
{
    Utf8Count count;
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // ASCII is skipped without being counted, so `characters` holds only those past ASCII. 61
        // C3 A9 FF E2 82 gives one character, one invalid sequence and cutOff set.
        p += asciiPrefix(p, static_cast<size_t>(end - p));
        if (p == end)
            break;
        size_t length;
        switch (utf8StepAt(p, end, length)) {
        case Utf8Step::Character:
            ++count.characters;
            break;
        case Utf8Step::Invalid:
            ++count.invalid;
            break;
        case Utf8Step::CutOff:
            count.cutOff = true;
            break;
        }
        // A cut-off sequence's length reaches the end, so that case also ends the loop.
        p += length;
    }
    return count;
}

} // namespace tesvara::shim
