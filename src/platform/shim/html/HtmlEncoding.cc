#include "platform/shim/html/HtmlEncoding.h"

#include "platform/shim/encoding/TextDecoder.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <vector>

namespace tesvara::shim {

namespace {

bool isSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isLetter(char c)
{
    return lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z';
}

bool startsWith(std::string_view text, size_t at, std::string_view lowerPrefix)
{
    if (text.size() - std::min(at, text.size()) < lowerPrefix.size())
        return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i)
        if (lowerAscii(text[at + i]) != lowerPrefix[i])
            return false;
    return true;
}

// What a page without a label reads as. UTF-8 when its bytes are UTF-8 but
// for a last character cut off (a body cut short by the server, the network
// or the loader's own cap) and at most one invalid sequence for every
// kUtf8CharactersPerStrayByte well-formed characters past ASCII (a stray
// byte pasted into a UTF-8 page): each of those bytes then reads as U+FFFD
// and the rest keeps its text. A cut last character alone is no sign of
// UTF-8: a windows-1252 page whose only letter past ASCII is its last one
// ("Le caf\xE9") looks the same. Else windows-1252, as browsers read an
// unlabelled page: text written in it holds almost no pairs that pass for
// UTF-8, so its accented letters make it fail the rule at once.
constexpr size_t kUtf8CharactersPerStrayByte = 8;

Encoding unlabelledEncoding(std::string_view bytes)
{
    if (TextDecoder::isWellFormedUtf8(bytes))
        return Encoding::Utf8;
    const TextDecoder::Utf8Count count = TextDecoder::countUtf8(bytes);
    if (count.characters == 0)
        return Encoding::Windows1252;
    return count.invalid <= count.characters / kUtf8CharactersPerStrayByte ? Encoding::Utf8 : Encoding::Windows1252;
}

// The HTML standard's "prescan a byte stream to determine its encoding",
// step for step, over the bytes it is given: running out of them anywhere
// ends it, and then only an XML declaration at the start can still name an
// encoding.
class Prescan {
public:
    explicit Prescan(std::string_view bytes) : bytes_(bytes) {}

    std::optional<Encoding> run()
    {
        using namespace std::string_view_literals;
        // UTF-16 XML declarations.
        if (bytes_.substr(0, 6) == "<\0?\0x\0"sv)
            return Encoding::Utf16Le;
        if (bytes_.substr(0, 6) == "\0<\0?\0x"sv)
            return Encoding::Utf16Be;
        for (; at_ < bytes_.size(); ++at_) {
            if (startsWith(bytes_, at_, "<!--")) {
                // The first "-->" whose dashes may be those of "<!--".
                const size_t end = bytes_.find("-->", at_ + 2);
                if (end == std::string_view::npos)
                    return xmlEncoding();
                at_ = end + 2;
            } else if (startsWith(bytes_, at_, "<meta") && at_ + 5 < bytes_.size()
                       && (isSpace(bytes_[at_ + 5]) || bytes_[at_ + 5] == '/')) {
                at_ += 5;
                bool outOfBytes = false;
                const std::optional<Encoding> found = meta(outOfBytes);
                if (outOfBytes)
                    return xmlEncoding();
                if (found)
                    return found;
            } else if (bytes_[at_] == '<' && at_ + 1 < bytes_.size()
                       && (isLetter(bytes_[at_ + 1])
                           || (bytes_[at_ + 1] == '/' && at_ + 2 < bytes_.size() && isLetter(bytes_[at_ + 2])))) {
                // Another tag: its attributes are stepped over.
                while (at_ < bytes_.size() && !isSpace(bytes_[at_]) && bytes_[at_] != '>')
                    ++at_;
                std::string name, value;
                Got got;
                while ((got = attribute(name, value)) == Got::Attribute) {
                }
                if (got == Got::OutOfBytes)
                    return xmlEncoding();
            } else if (startsWith(bytes_, at_, "<!") || startsWith(bytes_, at_, "</")
                       || startsWith(bytes_, at_, "<?")) {
                const size_t end = bytes_.find('>', at_ + 1);
                if (end == std::string_view::npos)
                    return xmlEncoding();
                at_ = end;
            }
        }
        return xmlEncoding();
    }

private:
    enum class Got { Attribute, None, OutOfBytes };

    // The steps for one <meta>, from the byte after its name: the encoding
    // it gives, or none.
    std::optional<Encoding> meta(bool& outOfBytes)
    {
        std::vector<std::string> seen;
        bool gotPragma = false;
        enum { Unset, Needed, NotNeeded } needPragma = Unset;
        // Unset, a known encoding, or a label that names none.
        enum { Null, Known, Failure } charsetState = Null;
        Encoding charset = Encoding::Utf8;
        std::string name, value;
        while (true) {
            const Got got = attribute(name, value);
            if (got == Got::OutOfBytes) {
                outOfBytes = true;
                return std::nullopt;
            }
            if (got == Got::None)
                break;
            if (std::find(seen.begin(), seen.end(), name) != seen.end())
                continue;
            seen.push_back(name);
            if (name == "http-equiv") {
                if (value == "content-type")
                    gotPragma = true;
            } else if (name == "content") {
                const std::optional<Encoding> extracted = charsetOfContent(value);
                if (extracted && charsetState == Null) {
                    charset = *extracted;
                    charsetState = Known;
                    needPragma = Needed;
                }
            } else if (name == "charset") {
                // Over whatever "content" gave before it.
                const std::optional<Encoding> named = EncodingLabels::find(value);
                charsetState = named ? Known : Failure;
                if (named)
                    charset = *named;
                needPragma = NotNeeded;
            }
        }
        if (needPragma == Unset || (needPragma == Needed && !gotPragma) || charsetState != Known)
            return std::nullopt;
        // A page read byte by byte to find this cannot be in UTF-16.
        if (!EncodingLabels::isAsciiCompatible(charset))
            return Encoding::Utf8;
        // Pages that name it mean the Latin text they hold.
        if (charset == Encoding::XUserDefined)
            return Encoding::Windows1252;
        return charset;
    }

    // The encoding after "charset=" in a <meta>'s content; none when there
    // is none or its label names none.
    static std::optional<Encoding> charsetOfContent(std::string_view content)
    {
        size_t at = 0;
        while (true) {
            size_t found = std::string_view::npos;
            for (size_t i = at; i + 7 <= content.size(); ++i)
                if (startsWith(content, i, "charset")) {
                    found = i;
                    break;
                }
            if (found == std::string_view::npos)
                return std::nullopt;
            at = found + 7;
            while (at < content.size() && isSpace(content[at]))
                ++at;
            if (at >= content.size() || content[at] != '=')
                continue;
            ++at;
            while (at < content.size() && isSpace(content[at]))
                ++at;
            if (at >= content.size())
                return std::nullopt;
            if (content[at] == '"' || content[at] == '\'') {
                const size_t close = content.find(content[at], at + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                return EncodingLabels::find(content.substr(at + 1, close - at - 1));
            }
            size_t end = at;
            while (end < content.size() && !isSpace(content[end]) && content[end] != ';')
                ++end;
            return EncodingLabels::find(content.substr(at, end - at));
        }
    }

    // "Get an attribute": the next attribute of the tag being read, its name
    // and value in lower case; None at the tag's '>' (left for the caller to
    // step past).
    Got attribute(std::string& name, std::string& value)
    {
        name.clear();
        value.clear();
        while (at_ < bytes_.size() && (isSpace(bytes_[at_]) || bytes_[at_] == '/'))
            ++at_;
        if (at_ >= bytes_.size())
            return Got::OutOfBytes;
        if (bytes_[at_] == '>')
            return Got::None;
        // The name.
        while (true) {
            if (at_ >= bytes_.size())
                return Got::OutOfBytes;
            const char c = bytes_[at_];
            if (c == '=' && !name.empty()) {
                ++at_;
                return attributeValue(value);
            }
            if (isSpace(c))
                break;
            if (c == '/' || c == '>')
                return Got::Attribute;
            name += lowerAscii(c);
            ++at_;
        }
        // Spaces, then '=' or an attribute without a value.
        while (at_ < bytes_.size() && isSpace(bytes_[at_]))
            ++at_;
        if (at_ >= bytes_.size())
            return Got::OutOfBytes;
        if (bytes_[at_] != '=')
            return Got::Attribute;
        ++at_;
        return attributeValue(value);
    }

    Got attributeValue(std::string& value)
    {
        while (at_ < bytes_.size() && isSpace(bytes_[at_]))
            ++at_;
        if (at_ >= bytes_.size())
            return Got::OutOfBytes;
        const char first = bytes_[at_];
        if (first == '"' || first == '\'') {
            for (++at_; at_ < bytes_.size(); ++at_) {
                if (bytes_[at_] == first) {
                    ++at_;
                    return Got::Attribute;
                }
                value += lowerAscii(bytes_[at_]);
            }
            return Got::OutOfBytes;
        }
        if (first == '>')
            return Got::Attribute;
        for (; at_ < bytes_.size(); ++at_) {
            if (isSpace(bytes_[at_]) || bytes_[at_] == '>')
                return Got::Attribute;
            value += lowerAscii(bytes_[at_]);
        }
        return Got::OutOfBytes;
    }

    // "Get an XML encoding": the encoding an XML declaration at the start
    // of the bytes names, UTF-16 read as UTF-8.
    std::optional<Encoding> xmlEncoding() const
    {
        if (bytes_.substr(0, 5) != "<?xml")
            return std::nullopt;
        const size_t end = bytes_.find('>');
        if (end == std::string_view::npos)
            return std::nullopt;
        const size_t found = bytes_.substr(0, end).find("encoding");
        if (found == std::string_view::npos)
            return std::nullopt;
        size_t at = found + 8;
        const auto skipControls = [&] {
            while (at < bytes_.size() && static_cast<unsigned char>(bytes_[at]) <= 0x20)
                ++at;
        };
        skipControls();
        if (at >= bytes_.size() || bytes_[at] != '=')
            return std::nullopt;
        ++at;
        skipControls();
        if (at >= bytes_.size() || (bytes_[at] != '"' && bytes_[at] != '\''))
            return std::nullopt;
        const size_t close = bytes_.find(bytes_[at], at + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::string_view label = bytes_.substr(at + 1, close - at - 1);
        if (std::any_of(label.begin(), label.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
            return std::nullopt;
        const std::optional<Encoding> encoding = EncodingLabels::find(label);
        if (encoding && !EncodingLabels::isAsciiCompatible(*encoding))
            return Encoding::Utf8;
        return encoding;
    }

    std::string_view bytes_;
    size_t at_ = 0;
};

} // namespace

std::string HtmlEncoding::metaEncoding(std::string_view bytes)
{
    const std::optional<Encoding> found = Prescan(bytes.substr(0, kMetaScanBytes)).run();
    return found ? EncodingLabels::name(*found) : std::string();
}

HtmlEncoding::Choice HtmlEncoding::choose(std::string_view bytes, std::string_view contentType)
{
    using namespace std::string_view_literals;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF"sv)
        return {EncodingLabels::name(Encoding::Utf8), 3};
    if (bytes.substr(0, 2) == "\xFE\xFF"sv)
        return {EncodingLabels::name(Encoding::Utf16Be), 2};
    if (bytes.substr(0, 2) == "\xFF\xFE"sv)
        return {EncodingLabels::name(Encoding::Utf16Le), 2};
    Choice choice;
    choice.name = EncodingLabels::nameOf(EncodingLabels::charsetOfContentType(contentType));
    if (choice.name.empty())
        choice.name = metaEncoding(bytes);
    if (choice.name.empty())
        choice.name = EncodingLabels::name(unlabelledEncoding(bytes));
    return choice;
}

std::string_view HtmlEncoding::toUtf8(std::string_view bytes, std::string& buffer, std::string_view contentType)
{
    const Choice choice = choose(bytes, contentType);
    bytes.remove_prefix(std::min(choice.byteOrderMarkLength, bytes.size()));
    const std::string_view text
        = TextDecoder::toUtf8(bytes, EncodingLabels::find(choice.name).value_or(Encoding::Utf8), buffer);
    // What the parser reads is UTF-8 whatever came in.
    assert(TextDecoder::isWellFormedUtf8(text));
    return text;
}

} // namespace tesvara::shim
