/*
 * Converts between wide text and UTF-8 and offers comparing, searching, splitting, trimming and
 * small formatting helpers for both kinds of string. Most public functions are thin fronts over a
 * few templates that take a fold function: the identity for exact matching, ASCII lower-casing for
 * case-insensitive matching. Wide search, prefix and suffix tests use the full length of a string,
 * whereas their narrow std::string counterparts and the equality tests stop at the first NUL.
 * Malformed input to the converters becomes U+FFFD instead of an error. The functions keep no
 * shared state.
 */
#include "core/utils/TextUtils.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/Utf8Text.h"

#include <boost/lexical_cast.hpp>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <strings.h>

namespace tesvara {

namespace {

const char32_t kReplacement = 0xFFFD;

bool isValidCodePoint(uint32_t cp)
{
    // The range D800 to DFFF holds the surrogate halves, which are not characters and have no
    // valid UTF-8 form.
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

void appendUtf8(std::string& out, uint32_t cp)
{
    // Replacing first means that the four branches below only see values that can be encoded.
    if (!isValidCodePoint(cp))
        cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC gives E2 (0xE0 with 2), 82 (0x80 with 2) and
        // AC (0x80 with 0x2C).
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one character at bytes[i]; advances i past it. Malformed input
// gives U+FFFD and consumes the maximal valid prefix (at least one byte).
uint32_t decodeUtf8(const unsigned char* bytes, size_t length, size_t& i)
{
    // The caller must make sure that i is below length, as the first byte is read without a check.
    const unsigned char lead = bytes[i++];
    if (lead < 0x80)
        return lead;

    size_t extra;
    uint32_t cp;
    unsigned char lowest = 0x80, highest = 0xBF; // range of the second byte
    // C0 and C1 are left out because they could only start overlong forms. They end in the last
    // branch together with stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1; cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2; cp = lead & 0x0F;
        if (lead == 0xE0) lowest = 0xA0;   // overlong
        if (lead == 0xED) highest = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3; cp = lead & 0x07;
        if (lead == 0xF0) lowest = 0x90;   // overlong
        if (lead == 0xF4) highest = 0x8F;  // above U+10FFFF
    } else {
        return kReplacement;
    }

    for (size_t k = 0; k < extra; ++k) {
        if (i >= length)
            return kReplacement;
        const unsigned char b = bytes[i];
        const unsigned char lo = k == 0 ? lowest : 0x80;
        const unsigned char hi = k == 0 ? highest : 0xBF;
        // The offending byte is not consumed, so it is decoded afresh by the next call: E2 82 41
        // gives one U+FFFD and then "A".
        if (b < lo || b > hi)
            return kReplacement;
        // Each continuation byte adds six bits: for E2 82 AC the value goes from 2 to 0x82 to
        // 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

// Folds the 26 ASCII letters only, whatever the locale, so accented letters still differ by case.
inline wchar_t foldWide(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
}

// Bytes of multi-byte UTF-8 characters lie outside A to Z, so folding never damages them.
inline char foldByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Plain search that tries each start in turn and returns a pointer into the haystack, or null. An
// empty needle is found at the beginning, even in an empty haystack. The time can grow with the
// product of the two lengths.
template <typename Char, typename Fold>
const Char* naiveFind(const Char* haystack, size_t haystackLength,
                      const Char* needle, size_t needleLength, Fold fold)
{
    if (needleLength == 0)
        return haystack;
    if (needleLength > haystackLength)
        return nullptr;
    // With the same pointer and a needle that is not longer, the needle is the beginning of the
    // haystack, so it matches without comparing.
    if (needle == haystack)
        return haystack;
    // This bound keeps start + k inside the haystack; both lengths are counts of characters and no
    // terminator is needed.
    for (size_t start = 0; start + needleLength <= haystackLength; ++start) {
        size_t k = 0;
        while (k < needleLength && fold(haystack[start + k]) == fold(needle[k]))
            ++k;
        if (k == needleLength)
            return haystack + start;
    }
    return nullptr;
}

inline wchar_t sameWide(wchar_t c) { return c; }
inline char sameByte(char c) { return c; }

// The part of a string before its first NUL: comparisons work on terminated strings.
template <typename String>
String terminated(const String& s)
{
    const size_t nul = s.find(typename String::value_type(0));
    return nul == String::npos ? s : s.substr(0, nul);
}

// Compares the parts before the first NUL, so "ab", NUL, "x" equals "ab". Folding does not change
// lengths, which lets the size test settle most differences early.
template <typename String, typename Fold>
bool equalFolded(const String& a, const String& b, Fold fold)
{
    const String ta = terminated(a), tb = terminated(b);
    if (ta.size() != tb.size())
        return false;
    for (size_t i = 0; i < ta.size(); ++i)
        if (fold(ta[i]) != fold(tb[i]))
            return false;
    return true;
}

// Uses the full lengths; callers that want to stop at a NUL cut the strings first. An empty prefix
// matches any text.
template <typename String, typename Fold>
bool prefixFolded(const String& text, const String& prefix, Fold fold)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (fold(text[i]) != fold(prefix[i]))
            return false;
    return true;
}

template <typename String, typename Fold>
bool suffixFolded(const String& text, const String& suffix, Fold fold)
{
    if (suffix.size() > text.size())
        return false;
    // Cannot wrap below zero, as the longer suffix was refused above.
    const size_t offset = text.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i)
        if (fold(text[offset + i]) != fold(suffix[i]))
            return false;
    return true;
}

// Keeps empty pieces: "a,,b," split at commas gives "a", "", "b" and "", and "," gives two empty
// ones. Only an empty text gives none. The text must not be an element of pieces, since the list
// is cleared before the text is read.
template <typename String, typename Char>
size_t splitInto(const String& text, Char separator, std::vector<String>& pieces)
{
    pieces.clear();
    if (text.empty())
        return 0;
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(separator, start);
        if (pos == String::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return pieces.size();
}

inline bool isWhite(wchar_t c)
{
    // 0x09 to 0x0D are tab, line feed, vertical tab, form feed and carriage return. Other Unicode
    // spaces, such as the no-break space, do not count.
    return c == L' ' || (c >= 0x09 && c <= 0x0D);
}

} // namespace

// Takes each wchar_t as one whole code point, so the halves of a surrogate pair are not joined and
// become U+FFFD one by one. It has no failing case and returns true.
bool wideToUtf8(const std::wstring& in, std::string& out)
{
    std::string result;
    result.reserve(in.size());
    for (wchar_t c : in) {
        const uint32_t cp = static_cast<uint32_t>(c);
        // Most text is ASCII: one byte each, no checks to make.
        if (cp < 0x80)
            result.push_back(static_cast<char>(cp));
        else
            appendUtf8(result, cp);
    }
    out.swap(result);
    return true;
}

void appendUtf8AsWide(const char* text, size_t length, std::wstring& out)
{
    // At most one code point for each byte: written in place, then cut.
    const size_t start = out.size();
    // Growing once by the byte count avoids checks while writing: the three bytes of U+20AC
    // reserve three places, use one, and the final resize drops the other two. What out held
    // before stays in front.
    out.resize(start + length);
    wchar_t* const first = &out[0] + start;
    wchar_t* next = first;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80)
            *next++ = static_cast<wchar_t>(bytes[i++]);
        else
            *next++ = static_cast<wchar_t>(decodeUtf8(bytes, length, i));
    }
    out.resize(start + static_cast<size_t>(next - first));
}

bool utf8ToWide(const std::string& in, std::wstring& out)
{
    std::wstring result;
    appendUtf8AsWide(in.data(), in.size(), result);
    // Unlike the appending function above, this one replaces whatever out held.
    out.swap(result);
    return true;
}

std::string toUtf8(const std::wstring& text)
{
    std::string out;
    if (!wideToUtf8(text, out))
        return std::string();
    return out;
}

std::wstring fromUtf8(const std::string& text)
{
    std::wstring out;
    if (!utf8ToWide(text, out))
        return std::wstring();
    return out;
}

std::wstring fromUtf8(const char* text, size_t length)
{
    std::wstring out;
    appendUtf8AsWide(text, length, out);
    return out;
}

bool stringEquals(const std::wstring& a, const std::wstring& b)
{
    // Only the text before the first NUL counts here, in contrast to the wide search and prefix
    // functions below.
    return equalFolded(a, b, sameWide);
}

bool equalsIgnoreCase(const std::wstring& a, const std::wstring& b)
{
    return equalFolded(a, b, foldWide);
}

bool contains(const std::wstring& text, const std::wstring& needle)
{
    // An empty needle is contained in any text, since the search then returns the start of the
    // haystack, which is not null.
    return findWide(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
}

bool containsIgnoreCase(const std::wstring& text, const std::wstring& needle)
{
    return findWideIgnoreCase(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
}

bool startsWith(const std::wstring& text, const std::wstring& prefix)
{
    return prefixFolded(text, prefix, sameWide);
}

bool startsWithIgnoreCase(const std::wstring& text, const std::wstring& prefix)
{
    return prefixFolded(text, prefix, foldWide);
}

bool endsWith(const std::wstring& text, const std::wstring& suffix)
{
    return suffixFolded(text, suffix, sameWide);
}

bool endsWithIgnoreCase(const std::wstring& text, const std::wstring& suffix)
{
    return suffixFolded(text, suffix, foldWide);
}

bool equalsIgnoreCaseAscii(const char* a, const char* b)
{
    // Both pointers must be non-null and terminated. The folding is that of strcasecmp, which
    // follows the current C locale, not that of foldByte.
    return strcasecmp(a, b) == 0;
}

bool stringEquals(const std::string& a, const std::string& b)
{
    // strcmp stops at the first NUL, which matches what the wide overload gets by cutting the
    // strings.
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    return equalFolded(a, b, foldByte);
}

bool contains(const std::string& text, const std::string& needle)
{
    // Both strings are cut at their first NUL, so text behind it is not found; a needle that
    // begins with NUL becomes empty and is found everywhere.
    const std::string t = terminated(text), n = terminated(needle);
    return findBytes(t.data(), t.size(), n.data(), n.size()) != nullptr;
}

bool containsIgnoreCase(const std::string& text, const std::string& needle)
{
    const std::string t = terminated(text), n = terminated(needle);
    return findBytesIgnoreCase(t.data(), t.size(), n.data(), n.size()) != nullptr;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return prefixFolded(terminated(text), terminated(prefix), sameByte);
}

bool startsWithIgnoreCase(const std::string& text, const std::string& prefix)
{
    return prefixFolded(terminated(text), terminated(prefix), foldByte);
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The cut decides where the text ends: the suffix is looked for just before the first NUL, not
    // at the end of the full string.
    return suffixFolded(terminated(text), terminated(suffix), sameByte);
}

bool endsWithIgnoreCase(const std::string& text, const std::string& suffix)
{
    return suffixFolded(terminated(text), terminated(suffix), foldByte);
}

const char* findBytes(const char* haystack, size_t haystackLength,
                      const char* needle, size_t needleLength)
{
    return naiveFind(haystack, haystackLength, needle, needleLength, sameByte);
}

const char* findBytesIgnoreCase(const char* haystack, size_t haystackLength,
                                const char* needle, size_t needleLength)
{
    return naiveFind(haystack, haystackLength, needle, needleLength, foldByte);
}

const wchar_t* findWide(const wchar_t* haystack, size_t haystackLength,
                        const wchar_t* needle, size_t needleLength)
{
    return naiveFind(haystack, haystackLength, needle, needleLength, sameWide);
}

const wchar_t* findWideIgnoreCase(const wchar_t* haystack, size_t haystackLength,
                                  const wchar_t* needle, size_t needleLength)
{
    return naiveFind(haystack, haystackLength, needle, needleLength, foldWide);
}

const wchar_t* findWideIgnoreCaseInString(const wchar_t* haystack, const wchar_t* needle)
{
    // Both arguments must be non-null and terminated, because their lengths are measured here.
    return findWideIgnoreCase(haystack, std::wcslen(haystack), needle, std::wcslen(needle));
}

const char* findBytesWithCase(const char* haystack, size_t haystackLength,
                              const char* needle, size_t needleLength, bool caseSensitive)
{
    return caseSensitive ? findBytes(haystack, haystackLength, needle, needleLength)
                         : findBytesIgnoreCase(haystack, haystackLength, needle, needleLength);
}

const wchar_t* findWideWithCase(const wchar_t* haystack, size_t haystackLength,
                                const wchar_t* needle, size_t needleLength, bool caseSensitive)
{
    return caseSensitive ? findWide(haystack, haystackLength, needle, needleLength)
                         : findWideIgnoreCase(haystack, haystackLength, needle, needleLength);
}

std::wstring trimWhitespace(const std::wstring& text)
{
    const wchar_t* p = text.data();
    size_t length = text.size();
    // Trimming the end first settles the all-white case: the length drops to 0 and the second loop
    // does not read at all.
    while (length != 0 && isWhite(p[length - 1]))
        --length;
    while (length != 0 && isWhite(*p)) {
        ++p;
        --length;
    }
    return std::wstring(p, length);
}

void lowerCaseWideInPlace(std::wstring& text)
{
    for (wchar_t& c : text)
        c = foldWide(c);
}

std::wstring lowerCaseCopy(const std::wstring& text)
{
    std::wstring copy = text;
    lowerCaseWideInPlace(copy);
    return copy;
}

std::wstring localName(const std::wstring& name)
{
    // Cuts at the first colon, so "a:b:c" gives "b:c"; a name without one comes back whole.
    const size_t colon = name.find(L':');
    return colon == std::wstring::npos ? name : name.substr(colon + 1);
}

size_t splitWide(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& pieces)
{
    return splitInto(text, separator, pieces);
}

std::vector<std::string> splitNarrow(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    splitInto(text, separator, pieces);
    return pieces;
}

int parseDecimalWide(const wchar_t* text, const wchar_t** end)
{
    // Reads leading digits only, without sign or white space: "42px" gives 42 with end at "p", and
    // text without a leading digit gives 0 with end at its start, which is how a caller tells it
    // from a real 0. Unsigned arithmetic wraps on large input instead of overflowing, so
    // 4294967297 reads as 1.
    uint32_t value = 0;
    const wchar_t* p = text;
    while (*p >= L'0' && *p <= L'9') {
        value = value * 10u + static_cast<uint32_t>(*p - L'0');
        ++p;
    }
    if (end)
        *end = p;
    return static_cast<int>(value);
}

bool floatToWide(float value, std::wstring& out)
{
    try {
        // The output is assigned only after the conversion has succeeded, so on failure it keeps
        // its old value.
        out = fromUtf8(boost::lexical_cast<std::string>(value));
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

std::ostream& streamWideAsUtf8(std::ostream& stream, const std::wstring& text)
{
    return stream << toUtf8(text);
}

// Both operand types belong to std, so argument-dependent lookup does not find this operator; code
// outside the namespace has to bring it in by name.
std::ostream& operator<<(std::ostream& stream, const std::wstring& text)
{
    return streamWideAsUtf8(stream, text);
}

bool writeTextFile(const std::wstring& path, const std::wstring& text)
{
    // Comes before the stream is opened, so that the stream truncates a file prepared by this call
    // instead of creating one with default permissions.
    if (!createPrivateFile(path))
        return false;
    std::ofstream file(toUtf8(path), std::ios::binary | std::ios::trunc);
    if (!file.is_open())
        return false;
    const std::string bytes = toUtf8(text);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the failure test has to follow it to notice a
    // write that only fails then.
    file.close();
    return !file.fail();
}

std::wstring boolToArchiveText(bool value)
{
    // False is written as empty text here, while the next function writes true as empty text; the
    // two forms are not interchangeable.
    return value ? L"true" : L"";
}

std::wstring boolToFalseText(bool value)
{
    return value ? L"" : L"false";
}

} // namespace tesvara
