#include "platform/shim/html/HtmlEncoding.h"

#include "platform/shim/xml/EncodingLabels.h"

#include <algorithm>
#include <vector>

namespace tesvara::shim {

namespace {

const char kUtf8[] = "UTF-8";
const char kWindows1252[] = "WINDOWS-1252";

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

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

// The decoder a label names (EncodingLabels); empty for a label browsers do
// not know.
std::string encodingOfLabel(std::string_view label)
{
    return EncodingLabels::decoderOf(label);
}

// What a page without a label reads as. UTF-8 when its bytes are UTF-8 but
// for a last character cut off (a body cut short by the server, the network
// or the loader's own cap) and at most one invalid sequence for every
// kUtf8CharactersPerStrayByte well-formed characters past ASCII (a stray
// byte pasted into a UTF-8 page): each of those bytes then reads as U+FFFD
// and the rest keeps its text. Else windows-1252, as browsers read an
// unlabelled page: text written in it holds almost no pairs that pass for
// UTF-8, so its accented letters make it fail the rule at once.
constexpr size_t kUtf8CharactersPerStrayByte = 8;

const char* unlabelledEncoding(std::string_view bytes)
{
    if (XmlEncoding::isWellFormedUtf8(bytes))
        return kUtf8;
    const XmlEncoding::Utf8Count count = XmlEncoding::countUtf8(bytes);
    return count.invalid <= count.characters / kUtf8CharactersPerStrayByte ? kUtf8 : kWindows1252;
}

// The byte-by-byte reading of the start of a page that browsers do before
// parsing it, looking for the encoding a <meta> element gives. Comments and
// the attributes of other tags are stepped over; nothing else is understood.
class MetaScan {
public:
    explicit MetaScan(std::string_view bytes) : bytes_(bytes.substr(0, HtmlEncoding::kMetaScanBytes)) {}

    std::string encoding()
    {
        for (; at_ < bytes_.size(); ++at_) {
            if (startsWith(bytes_, at_, "<!--")) {
                const size_t end = bytes_.find("-->", at_ + 2);
                if (end == std::string_view::npos)
                    return std::string();
                at_ = end + 2;
            } else if (startsWith(bytes_, at_, "<meta") && at_ + 5 < bytes_.size()
                       && (isSpace(bytes_[at_ + 5]) || bytes_[at_ + 5] == '/')) {
                at_ += 5;
                std::string found = metaElement();
                if (!found.empty())
                    return found;
            } else if (bytes_[at_] == '<' && at_ + 1 < bytes_.size()
                       && (isLetter(bytes_[at_ + 1])
                           || (bytes_[at_ + 1] == '/' && at_ + 2 < bytes_.size() && isLetter(bytes_[at_ + 2])))) {
                while (at_ < bytes_.size() && !isSpace(bytes_[at_]) && bytes_[at_] != '>')
                    ++at_;
                std::string name, value;
                while (attribute(name, value)) {
                }
            } else if (startsWith(bytes_, at_, "<!") || startsWith(bytes_, at_, "</") || startsWith(bytes_, at_, "<?")) {
                const size_t end = bytes_.find('>', at_ + 2);
                if (end == std::string_view::npos)
                    return std::string();
                at_ = end;
            }
        }
        return std::string();
    }

private:
    // The attributes of one <meta>; the encoding it gives, or empty.
    std::string metaElement()
    {
        std::vector<std::string> seen;
        bool gotPragma = false;
        enum { Unknown, Needed, NotNeeded } needPragma = Unknown;
        std::string charset;
        std::string name, value;
        while (attribute(name, value)) {
            if (std::find(seen.begin(), seen.end(), name) != seen.end())
                continue;
            seen.push_back(name);
            if (name == "http-equiv") {
                gotPragma = gotPragma || value == "content-type";
            } else if (name == "content") {
                const std::string label = charsetOfContent(value);
                if (!label.empty() && charset.empty()) {
                    charset = encodingOfLabel(label);
                    needPragma = Needed;
                }
            } else if (name == "charset") {
                charset = encodingOfLabel(value);
                needPragma = NotNeeded;
            }
        }
        if (needPragma == Unknown || (needPragma == Needed && !gotPragma) || charset.empty())
            return std::string();
        // A page read byte by byte to find this cannot be in UTF-16.
        if (charset.compare(0, 6, "UTF-16") == 0)
            return kUtf8;
        // Pages that name it mean the Latin text they hold.
        if (charset == EncodingLabels::kUserDefined)
            return kWindows1252;
        return charset;
    }

    // The label after "charset=" in a <meta>'s content; empty when none.
    static std::string charsetOfContent(std::string_view content)
    {
        const std::string lower = lowered(content);
        size_t at = 0;
        while (true) {
            const size_t found = lower.find("charset", at);
            if (found == std::string::npos)
                return std::string();
            at = found + 7;
            while (at < content.size() && isSpace(content[at]))
                ++at;
            if (at >= content.size() || content[at] != '=')
                continue;
            ++at;
            while (at < content.size() && isSpace(content[at]))
                ++at;
            if (at >= content.size())
                return std::string();
            if (content[at] == '"' || content[at] == '\'') {
                const size_t close = content.find(content[at], at + 1);
                if (close == std::string_view::npos)
                    return std::string();
                return std::string(content.substr(at + 1, close - at - 1));
            }
            size_t end = at;
            while (end < content.size() && !isSpace(content[end]) && content[end] != ';')
                ++end;
            return std::string(content.substr(at, end - at));
        }
    }

    // The next attribute of the tag being read, names and values in lower
    // case; false at the tag's end (or the bytes').
    bool attribute(std::string& name, std::string& value)
    {
        name.clear();
        value.clear();
        while (at_ < bytes_.size() && (isSpace(bytes_[at_]) || bytes_[at_] == '/'))
            ++at_;
        if (at_ >= bytes_.size() || bytes_[at_] == '>')
            return false;
        for (; at_ < bytes_.size(); ++at_) {
            const char c = bytes_[at_];
            if (c == '=' && !name.empty())
                break;
            if (isSpace(c)) {
                while (at_ < bytes_.size() && isSpace(bytes_[at_]))
                    ++at_;
                if (at_ >= bytes_.size() || bytes_[at_] != '=')
                    return true;
                break;
            }
            if (c == '/' || c == '>')
                return true;
            name += lowerAscii(c);
        }
        if (at_ >= bytes_.size())
            return false;
        ++at_; // past '='
        while (at_ < bytes_.size() && isSpace(bytes_[at_]))
            ++at_;
        if (at_ >= bytes_.size())
            return false;
        const char first = bytes_[at_];
        if (first == '"' || first == '\'') {
            for (++at_; at_ < bytes_.size(); ++at_) {
                if (bytes_[at_] == first) {
                    ++at_;
                    return true;
                }
                value += lowerAscii(bytes_[at_]);
            }
            return false;
        }
        if (first == '>')
            return true;
        for (; at_ < bytes_.size(); ++at_) {
            if (isSpace(bytes_[at_]) || bytes_[at_] == '>')
                return true;
            value += lowerAscii(bytes_[at_]);
        }
        return false;
    }

    std::string_view bytes_;
    size_t at_ = 0;
};

} // namespace

std::string HtmlEncoding::metaEncoding(std::string_view bytes)
{
    return MetaScan(bytes).encoding();
}

XmlEncoding::Choice HtmlEncoding::choose(std::string_view bytes, std::string_view contentType)
{
    using namespace std::string_view_literals;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF"sv)
        return {kUtf8, 3};
    if (bytes.substr(0, 2) == "\xFE\xFF"sv)
        return {"UTF-16BE", 2};
    if (bytes.substr(0, 2) == "\xFF\xFE"sv)
        return {"UTF-16LE", 2};
    XmlEncoding::Choice choice;
    choice.name = encodingOfLabel(XmlEncoding::charsetOfContentType(contentType));
    if (choice.name.empty())
        choice.name = metaEncoding(bytes);
    if (choice.name.empty())
        choice.name = unlabelledEncoding(bytes);
    return choice;
}

std::string_view HtmlEncoding::toUtf8(std::string_view bytes, std::string& buffer, std::string_view contentType)
{
    const XmlEncoding::Choice choice = choose(bytes, contentType);
    bytes.remove_prefix(std::min(choice.byteOrderMarkLength, bytes.size()));
    const std::string_view text = XmlEncoding::decode(bytes, choice.name, buffer);
    if (!text.empty() || bytes.empty())
        return text;
    // A decoder this system lacks: the page reads as one without a label.
    return XmlEncoding::decode(bytes, unlabelledEncoding(bytes), buffer);
}

} // namespace tesvara::shim
