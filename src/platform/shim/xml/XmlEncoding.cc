#include "platform/shim/xml/XmlEncoding.h"

#include "platform/shim/xml/EncodingLabels.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace tesvara::shim {

namespace {

const char kUtf8[] = "UTF-8";
// The web's Big5, read by big5ToUtf8 rather than by iconv's table of that
// name.
const char* const kBig5 = EncodingLabels::kBig5;
const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = upperAscii(c);
    return out;
}

std::string_view trimSpace(std::string_view text)
{
    while (!text.empty() && isXmlSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// An iconv conversion descriptor that closes itself.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Big5 as the web reads it: the union of the two tables iconv has. A
// two-byte code reads as Windows code page 950 reads it where that gives a
// real character (the euro sign, the full-width slashes, the numerals 十
// and 卅 ...), else as Big5 with the Hong Kong extension reads it (Cyrillic,
// kana, the Hong Kong characters), else as the private-use character code
// page 950 gives it.
class Big5Table {
public:
    // Null when iconv lacks one of the tables.
    static const Big5Table* instance()
    {
        static const Big5Table table;
        return table.complete_ ? &table : nullptr;
    }

    // The UTF-8 of a lead and a trail byte, or an empty view when neither
    // table reads the code (or the bytes cannot be a lead and a trail).
    std::string_view find(unsigned char lead, unsigned char trail) const
    {
        const int column = trailColumn(trail);
        if (lead < kFirstLead || lead > kLastLead || column < 0)
            return std::string_view();
        const Entry& entry = entries_[(lead - kFirstLead) * kTrails + static_cast<size_t>(column)];
        return std::string_view(entry.utf8, entry.length);
    }

private:
    static constexpr unsigned char kFirstLead = 0x81;
    static constexpr unsigned char kLastLead = 0xFE;
    static constexpr size_t kTrails = 0x7F - 0x40 + 0xFF - 0xA1;

    // At most two characters: the Hong Kong rows spell four letters with a
    // combining mark.
    struct Entry {
        unsigned char length = 0;
        char utf8[8];
    };

    static int trailColumn(unsigned char trail)
    {
        if (trail >= 0x40 && trail <= 0x7E)
            return trail - 0x40;
        if (trail >= 0xA1 && trail <= 0xFE)
            return 0x7F - 0x40 + trail - 0xA1;
        return -1;
    }

    static bool isPrivateUse(char32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000; }

    // The characters one table gives for the code; empty when it has none.
    static std::u32string decode(const Converter& converter, unsigned char lead, unsigned char trail)
    {
        iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
        char input[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        unsigned char output[16];
        char* in = input;
        size_t inLeft = sizeof input;
        char* out = reinterpret_cast<char*>(output);
        size_t outLeft = sizeof output;
        if (iconv(converter.get(), &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return std::u32string();
        // A decoder that holds a character back gives it now.
        iconv(converter.get(), nullptr, nullptr, &out, &outLeft);
        std::u32string characters;
        for (const unsigned char* c = output; c + 4 <= reinterpret_cast<unsigned char*>(out); c += 4)
            characters.push_back(static_cast<char32_t>(c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24));
        return characters;
    }

    static void appendUtf8(char32_t c, std::string& out)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    Big5Table() : entries_(size_t(kLastLead - kFirstLead + 1) * kTrails)
    {
        const Converter windows("UTF-32LE", "CP950");
        const Converter hongKong("UTF-32LE", "BIG5-HKSCS");
        complete_ = windows.ok() && hongKong.ok();
        if (!complete_)
            return;
        const auto real = [](const std::u32string& characters) {
            return !characters.empty() && !isPrivateUse(characters[0]);
        };
        for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const int column = trailColumn(static_cast<unsigned char>(trail));
                if (column < 0)
                    continue;
                std::u32string characters
                    = decode(windows, static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
                if (!real(characters)) {
                    const std::u32string extension
                        = decode(hongKong, static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
                    if (real(extension) || characters.empty())
                        characters = extension;
                }
                std::string utf8;
                for (char32_t c : characters)
                    appendUtf8(c, utf8);
                Entry& entry = entries_[(lead - kFirstLead) * kTrails + static_cast<size_t>(column)];
                if (utf8.size() <= sizeof entry.utf8) {
                    std::copy(utf8.begin(), utf8.end(), entry.utf8);
                    entry.length = static_cast<unsigned char>(utf8.size());
                }
            }
        }
    }

    std::vector<Entry> entries_;
    bool complete_ = false;
};

// Big5 bytes as UTF-8, each code neither table reads as one U+FFFD. After a
// bad code the reading resumes at its second byte when that is ASCII, so
// that the code never swallows the character after it; a byte that cannot
// begin a code is bad on its own. False when iconv lacks a table.
bool big5ToUtf8(std::string_view bytes, std::string& out)
{
    const Big5Table* table = Big5Table::instance();
    if (!table)
        return false;
    out.reserve(bytes.size() + bytes.size() / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t at = 0;
    while (at < size) {
        const unsigned char lead = p[at];
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++at;
            continue;
        }
        // Both tables read 0x80 alone as U+0080.
        if (lead == 0x80) {
            out += "\xC2\x80";
            ++at;
            continue;
        }
        if (lead == 0xFF || at + 1 == size) {
            out += kReplacement;
            ++at;
            continue;
        }
        const unsigned char trail = p[at + 1];
        const std::string_view character = table->find(lead, trail);
        if (!character.empty()) {
            out += character;
            at += 2;
            continue;
        }
        out += kReplacement;
        at += trail < 0x80 ? 1 : 2;
    }
    return true;
}

// The decoder a label names when it can be right for bytes read as ASCII so
// far (so not UTF-16); empty otherwise.
std::string asciiCompatibleEncoding(std::string_view label)
{
    std::string decoder = EncodingLabels::decoderOf(label);
    if (decoder.compare(0, 6, "UTF-16") == 0)
        decoder.clear();
    return decoder;
}

// x-user-defined: ASCII as it is, each other byte a character of its own in
// the private-use area.
void userDefinedToUtf8(std::string_view bytes, std::string& out)
{
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
            continue;
        }
        const unsigned code = 0xF780u + (byte - 0x80u);
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

XmlEncoding::Choice byteOrderMark(std::string_view bytes)
{
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv))
        return {kUtf8, 3};
    if (starts("\xFF\xFE\x00\x00"sv))
        return {"UTF-32LE", 4};
    if (starts("\x00\x00\xFE\xFF"sv))
        return {"UTF-32BE", 4};
    if (starts("\xFF\xFE"sv))
        return {"UTF-16LE", 2};
    if (starts("\xFE\xFF"sv))
        return {"UTF-16BE", 2};
    return {};
}

// UTF-16 and UTF-32 without a mark, from where the zero bytes of the first
// two characters (ASCII in any document that starts with markup or white
// space) fall.
std::string wideEncodingByPattern(std::string_view bytes)
{
    if (bytes.size() < 4)
        return std::string();
    const bool z0 = bytes[0] == 0, z1 = bytes[1] == 0, z2 = bytes[2] == 0, z3 = bytes[3] == 0;
    if (!z0 && z1 && z2 && z3)
        return "UTF-32LE";
    if (z0 && z1 && z2 && !z3)
        return "UTF-32BE";
    if (!z0 && z1 && !z2 && z3)
        return "UTF-16LE";
    if (z0 && !z1 && z2 && !z3)
        return "UTF-16BE";
    return std::string();
}

// How many bytes one code unit of the encoding takes: an invalid unit is
// skipped whole.
size_t unitSize(const std::string& name)
{
    if (name.compare(0, 6, "UTF-16") == 0)
        return 2;
    if (name.compare(0, 6, "UTF-32") == 0)
        return 4;
    return 1;
}

enum class Utf8Step { Character, Invalid, CutOff };

// The sequence at a byte past ASCII: a well-formed character (no overlong
// form, surrogate or code point past U+10FFFF), the start of one that the
// bytes' end cuts off, or an invalid sequence (its lead and the bytes that
// fit after it, which a decoder reads as one U+FFFD). `length`: its bytes.
Utf8Step utf8StepAt(const unsigned char* p, const unsigned char* end, size_t& length)
{
    const unsigned char c = *p;
    unsigned char low = 0x80, high = 0xBF;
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
        length = 1;
        return Utf8Step::Invalid;
    }
    const size_t available = static_cast<size_t>(end - p);
    for (size_t i = 1; i < length; ++i) {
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

// The first byte past ASCII from p on, eight bytes at a time; end if none.
const unsigned char* skipAscii(const unsigned char* p, const unsigned char* end)
{
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

// Whether the bytes are well-formed UTF-8: iconv would read them unchanged.
bool isValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while ((p = skipAscii(p, end)) < end) {
        size_t length;
        if (utf8StepAt(p, end, length) != Utf8Step::Character)
            return false;
        p += length;
    }
    return true;
}

} // namespace

XmlEncoding::Choice XmlEncoding::choose(std::string_view bytes, std::string_view httpCharset)
{
    Choice choice = byteOrderMark(bytes);
    if (!choice.name.empty())
        return choice;
    choice.name = wideEncodingByPattern(bytes);
    if (!choice.name.empty())
        return choice;
    // The first that can be right of what the document declares and what
    // the response says.
    choice.name = asciiCompatibleEncoding(declaredEncoding(bytes));
    if (choice.name.empty())
        choice.name = asciiCompatibleEncoding(httpCharset);
    if (choice.name.empty())
        choice.name = kUtf8;
    return choice;
}

std::string XmlEncoding::toUtf8(std::string_view bytes, std::string_view httpCharset)
{
    std::string buffer;
    const std::string_view text = toUtf8(bytes, buffer, httpCharset);
    if (text.data() == buffer.data())
        return buffer;
    return std::string(text);
}

std::string_view XmlEncoding::toUtf8(std::string_view bytes, std::string& out, std::string_view httpCharset)
{
    const Choice choice = choose(bytes, httpCharset);
    bytes.remove_prefix(std::min(choice.byteOrderMarkLength, bytes.size()));
    return decode(bytes, choice.name, out);
}

std::string_view XmlEncoding::decode(std::string_view bytes, const std::string& encoding, std::string& out)
{
    if (encoding == kUtf8 && isValidUtf8(bytes))
        return bytes;
    out.clear();
    // The whole document is one replacement character.
    if (encoding == EncodingLabels::kReplacement) {
        if (!bytes.empty())
            out = kReplacement;
        return out;
    }
    if (encoding == EncodingLabels::kUserDefined) {
        userDefinedToUtf8(bytes, out);
        return out;
    }
    if (encoding == kBig5)
        return big5ToUtf8(bytes, out) ? std::string_view(out) : std::string_view();
    Converter converter(kUtf8, encoding.c_str());
    if (!converter.ok())
        return std::string_view();

    out.reserve(bytes.size() + bytes.size() / 2);
    const size_t skip = unitSize(encoding);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[16384];
    while (inLeft > 0) {
        char* next = buffer;
        size_t room = sizeof buffer;
        const size_t done = iconv(converter.get(), &in, &inLeft, &next, &room);
        const int error = done == static_cast<size_t>(-1) ? errno : 0;
        out.append(buffer, static_cast<size_t>(next - buffer));
        if (error == 0 || error == E2BIG)
            continue;
        out += kReplacement;
        if (error != EILSEQ) // an incomplete character at the end
            break;
        const size_t step = std::min(skip, inLeft);
        in += step;
        inLeft -= step;
        // A stateful decoder starts afresh after the bad bytes.
        iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string XmlEncoding::encodingOfLabel(std::string_view label)
{
    return asciiCompatibleEncoding(label);
}

bool XmlEncoding::isWellFormedUtf8(std::string_view bytes)
{
    return isValidUtf8(bytes);
}

XmlEncoding::Utf8Count XmlEncoding::countUtf8(std::string_view bytes)
{
    Utf8Count count;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while ((p = skipAscii(p, end)) < end) {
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
        p += length;
    }
    return count;
}

std::string XmlEncoding::charsetOfContentType(std::string_view contentType)
{
    size_t at = contentType.find(';');
    while (at != std::string_view::npos) {
        std::string_view parameter = contentType.substr(at + 1);
        at = parameter.find(';');
        const size_t end = at;
        if (at != std::string_view::npos)
            at += contentType.size() - parameter.size();
        parameter = parameter.substr(0, end);
        const size_t equals = parameter.find('=');
        if (equals == std::string_view::npos || upperAscii(trimSpace(parameter.substr(0, equals))) != "CHARSET")
            continue;
        std::string_view value = trimSpace(parameter.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(trimSpace(value));
    }
    return std::string();
}

std::string XmlEncoding::declaredEncoding(std::string_view bytes)
{
    // The declaration is short; a long run of attributes is not one.
    bytes = bytes.substr(0, 512);
    if (bytes.substr(0, 5) != "<?xml" || bytes.size() < 6 || !isXmlSpace(bytes[5]))
        return std::string();
    size_t at = 5;
    while (at < bytes.size()) {
        while (at < bytes.size() && isXmlSpace(bytes[at]))
            ++at;
        const size_t nameStart = at;
        while (at < bytes.size() && ((bytes[at] >= 'a' && bytes[at] <= 'z') || (bytes[at] >= 'A' && bytes[at] <= 'Z')))
            ++at;
        const std::string_view name = bytes.substr(nameStart, at - nameStart);
        while (at < bytes.size() && isXmlSpace(bytes[at]))
            ++at;
        if (name.empty() || at >= bytes.size() || bytes[at] != '=')
            return std::string();
        ++at;
        while (at < bytes.size() && isXmlSpace(bytes[at]))
            ++at;
        if (at >= bytes.size() || (bytes[at] != '"' && bytes[at] != '\''))
            return std::string();
        const size_t close = bytes.find(bytes[at], at + 1);
        if (close == std::string_view::npos)
            return std::string();
        if (name == "encoding")
            return std::string(bytes.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    return std::string();
}

} // namespace tesvara::shim
