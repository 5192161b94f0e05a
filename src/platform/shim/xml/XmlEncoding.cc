#include "platform/shim/xml/XmlEncoding.h"

#include "platform/shim/encoding/TextDecoder.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace tesvara::shim {

namespace {

const char kUtf8[] = "UTF-8";
const char kUtf32Le[] = "UTF-32LE";
const char kUtf32Be[] = "UTF-32BE";

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The name of the encoding a label names when it can be right for bytes
// read as ASCII so far (so not UTF-16); empty otherwise.
std::string asciiCompatibleEncoding(std::string_view label)
{
    const std::optional<Encoding> encoding = EncodingLabels::find(label);
    if (!encoding || !EncodingLabels::isAsciiCompatible(*encoding))
        return std::string();
    return EncodingLabels::name(*encoding);
}

XmlEncoding::Choice byteOrderMark(std::string_view bytes)
{
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv))
        return {kUtf8, 3};
    if (starts("\xFF\xFE\x00\x00"sv))
        return {kUtf32Le, 4};
    if (starts("\x00\x00\xFE\xFF"sv))
        return {kUtf32Be, 4};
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
        return kUtf32Le;
    if (z0 && z1 && z2 && !z3)
        return kUtf32Be;
    if (!z0 && z1 && !z2 && z3)
        return "UTF-16LE";
    if (z0 && !z1 && z2 && !z3)
        return "UTF-16BE";
    return std::string();
}

// UTF-32, which no web decoder reads: each unit that is not a scalar value,
// and bytes left over at the end, read as U+FFFD.
std::string_view utf32ToUtf8(std::string_view bytes, bool bigEndian, std::string& out)
{
    // Through UTF-16's decoder: a scalar value past the first plane becomes
    // its surrogate pair, anything else one unit it reads as U+FFFD.
    std::string units;
    units.reserve(bytes.size() / 2 + 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto unit = [&units](uint32_t u) {
        units += static_cast<char>(u & 0xFF);
        units += static_cast<char>(u >> 8);
    };
    size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        const uint32_t c = bigEndian ? uint32_t(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3]
                                     : uint32_t(p[i + 3]) << 24 | p[i + 2] << 16 | p[i + 1] << 8 | p[i];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            unit(0xDC00); // a lone trailing surrogate: one U+FFFD
        } else if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    if (i < bytes.size())
        units += '\0'; // a byte left over: one U+FFFD
    TextDecoder::decode(units, Encoding::Utf16Le, out);
    return out;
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
    std::string_view text;
    if (choice.name == kUtf32Le || choice.name == kUtf32Be)
        text = utf32ToUtf8(bytes, choice.name == kUtf32Be, out);
    else
        text = TextDecoder::toUtf8(bytes, EncodingLabels::find(choice.name).value_or(Encoding::Utf8), out);
    // What the parser reads is UTF-8 whatever came in.
    assert(TextDecoder::isWellFormedUtf8(text));
    return text;
}

std::string XmlEncoding::charsetOfContentType(std::string_view contentType)
{
    return EncodingLabels::charsetOfContentType(contentType);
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
