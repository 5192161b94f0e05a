/*
 * Turns encoding labels into Encoding values and names, and digs the charset parameter out of a
 * Content-Type value. All lookups rest on one constant table: find searches a hash map built from
 * its label lists on first use, while name indexes the table directly by enum value. The charset
 * reader returns the parameter's text as written and does not check that it names a known
 * encoding, so its result still has to go through find or nameOf.
 */
#include "platform/shim/encoding/EncodingLabels.h"

#include <algorithm>
#include <unordered_map>

namespace tesvara::shim {

namespace {

struct Entry {
    Encoding encoding;
    const char* name;
    // Its labels in lower case, separated by spaces.
    const char* labels;
};

// Every encoding the web reads, with every label browsers accept for it, in
// the order of the Encoding values.
const Entry kEncodings[] = {
    {Encoding::Utf8, "UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {Encoding::Ibm866, "IBM866", "866 cp866 csibm866 ibm866"},
    {Encoding::Iso8859_2, "ISO-8859-2",
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {Encoding::Iso8859_3, "ISO-8859-3",
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {Encoding::Iso8859_4, "ISO-8859-4",
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {Encoding::Iso8859_5, "ISO-8859-5",
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {Encoding::Iso8859_6, "ISO-8859-6",
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i "
     "iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {Encoding::Iso8859_7, "ISO-8859-7",
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
     "iso_8859-7:1987 sun_eu_greek"},
    {Encoding::Iso8859_8, "ISO-8859-8",
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 "
     "iso_8859-8:1988 visual"},
    {Encoding::Iso8859_10, "ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {Encoding::Iso8859_13, "ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {Encoding::Iso8859_14, "ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {Encoding::Iso8859_15, "ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {Encoding::Iso8859_16, "ISO-8859-16", "iso-8859-16"},
    {Encoding::Koi8R, "KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {Encoding::Koi8U, "KOI8-U", "koi8-ru koi8-u"},
    {Encoding::Macintosh, "macintosh", "csmacintosh mac macintosh x-mac-roman"},
    {Encoding::Windows874, "windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {Encoding::Windows1250, "windows-1250", "cp1250 windows-1250 x-cp1250"},
    {Encoding::Windows1251, "windows-1251", "cp1251 windows-1251 x-cp1251"},
    // Latin-1 and ASCII read as the superset their writers use.
    {Encoding::Windows1252, "windows-1252",
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 "
     "iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {Encoding::Windows1253, "windows-1253", "cp1253 windows-1253 x-cp1253"},
    {Encoding::Windows1254, "windows-1254",
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
     "windows-1254 x-cp1254"},
    {Encoding::Windows1255, "windows-1255", "cp1255 windows-1255 x-cp1255"},
    {Encoding::Windows1256, "windows-1256", "cp1256 windows-1256 x-cp1256"},
    {Encoding::Windows1257, "windows-1257", "cp1257 windows-1257 x-cp1257"},
    {Encoding::Windows1258, "windows-1258", "cp1258 windows-1258 x-cp1258"},
    {Encoding::XMacCyrillic, "x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
    {Encoding::Iso8859_8I, "ISO-8859-8-I", "csiso88598i iso-8859-8-i logical"},
    {Encoding::Gbk, "GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {Encoding::Gb18030, "gb18030", "gb18030"},
    {Encoding::Big5, "Big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {Encoding::EucJp, "EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {Encoding::Iso2022Jp, "ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    {Encoding::ShiftJis, "Shift_JIS", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {Encoding::EucKr, "EUC-KR",
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {Encoding::Replacement, "replacement",
     "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {Encoding::Utf16Be, "UTF-16BE", "unicodefffe utf-16be"},
    {Encoding::Utf16Le, "UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {Encoding::XUserDefined, "x-user-defined", "x-user-defined"},
};

// Vertical tab is not among these, so a label with one beside it is not found.
bool isLabelSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Narrows the view without copying, so the result points into the caller's text. Text of nothing
// but white space becomes empty.
std::string_view trimLabelSpace(std::string_view text)
{
    while (!text.empty() && isLabelSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isLabelSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Changes A to Z only and does not depend on the locale, so bytes past ASCII stay as they are.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::optional<Encoding> EncodingLabels::find(std::string_view label)
{
    // Built once, on the first call, and only read afterwards. The keys are the labels as the
    // table spells them, so the table must stay in lower case or an entry can never match.
    static const std::unordered_map<std::string, Encoding> byLabel = [] {
        std::unordered_map<std::string, Encoding> labels;
        for (const Entry& entry : kEncodings) {
            const std::string_view all(entry.labels);
            size_t at = 0;
            while (at < all.size()) {
                // Cuts the list at single spaces: in "866 cp866" the first label spans 0 to 3 and
                // the next starts at 4. The last label has no space after it, so it runs to the
                // end and moves `at` past the size, which ends the loop.
                size_t end = all.find(' ', at);
                if (end == std::string_view::npos)
                    end = all.size();
                labels.emplace(std::string(all.substr(at, end - at)), entry.encoding);
                at = end + 1;
            }
        }
        return labels;
    }();
    // Trimming comes before the length test so that padding does not count towards the limit, and
    // the lower-case copy below is made only for a label that passed.
    label = trimLabelSpace(label);
    // No label is longer.
    if (label.empty() || label.size() > 32)
        return std::nullopt;
    std::string lower(label);
    for (char& c : lower)
        c = lowerAscii(c);
    const auto found = byLabel.find(lower);
    if (found == byLabel.end())
        return std::nullopt;
    return found->second;
}

const char* EncodingLabels::name(Encoding encoding)
{
    // The enum value is the row number, so a new encoding must be put at the same place in the
    // enum and in kEncodings.
    return kEncodings[static_cast<size_t>(encoding)].name;
}

// For example " Latin1 " is trimmed and lowered to "latin1" and gives "windows-1252".
std::string EncodingLabels::nameOf(std::string_view label)
{
    const std::optional<Encoding> encoding = find(label);
    return encoding ? name(*encoding) : std::string();
}

bool EncodingLabels::isAsciiCompatible(Encoding encoding)
{
    return encoding != Encoding::Utf16Be && encoding != Encoding::Utf16Le;
}

// The parameters of a MIME type are read as browsers read them: after each
// ";" a name up to "=" and a value, quoted (backslash escapes the next
// character; a quote left open runs to the end) or up to the next ";". A
// name or value with characters no header may carry names nothing, and the
// first "charset" counts. Beyond that, what servers send is read: white space
// around "=", and a value in single quotes.
std::string EncodingLabels::charsetOfContentType(std::string_view contentType)
{
    // Unlike isLabelSpace this leaves out the form feed.
    const auto isHttpSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto isTokenCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    };
    // The cast makes bytes past ASCII count as 128 to 255, so they pass. Control characters other
    // than tab, and DEL, are refused.
    const auto isValueCharacter = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
    };
    size_t at = contentType.find(';');
    // Each round starts with `at` on a ";", which the first step skips. Without any ";" the search
    // gives npos, which is not below the size, so the loop is not entered and the result is empty.
    while (at < contentType.size()) {
        ++at;
        while (at < contentType.size() && isHttpSpace(contentType[at]))
            ++at;
        const size_t nameStart = at;
        while (at < contentType.size() && contentType[at] != ';' && contentType[at] != '=')
            ++at;
        std::string_view name = contentType.substr(nameStart, at - nameStart);
        // Lets "charset =utf-8" match, since the space before "=" would otherwise be part of the
        // name.
        while (!name.empty() && isHttpSpace(name.back()))
            name.remove_suffix(1);
        if (at == contentType.size())
            break;
        // A parameter without "=" has no value. `at` is left on its ";" so that the next round
        // starts there.
        if (contentType[at] == ';')
            continue;
        ++at;
        while (at < contentType.size() && isHttpSpace(contentType[at]))
            ++at;
        std::string value;
        if (at < contentType.size() && contentType[at] == '"') {
            // A ";" inside the quotes belongs to the value, and "a\"b" reads as a"b. A backslash
            // that is the very last character has nothing to escape and is kept.
            for (++at; at < contentType.size() && contentType[at] != '"'; ++at) {
                if (contentType[at] == '\\' && at + 1 < contentType.size())
                    ++at;
                value += contentType[at];
            }
            // Whatever stands between the closing quote and the next ";" is dropped. With the
            // quote left open, the search finds nothing and `at` becomes the size.
            at = std::min(contentType.find(';', at), contentType.size());
        } else {
            const size_t valueStart = at;
            at = std::min(contentType.find(';', at), contentType.size());
            std::string_view unquoted = contentType.substr(valueStart, at - valueStart);
            while (!unquoted.empty() && isHttpSpace(unquoted.back()))
                unquoted.remove_suffix(1);
            // The size test keeps a lone quote from being taken as both the opening and the
            // closing one.
            if (unquoted.size() >= 2 && unquoted.front() == '\'' && unquoted.back() == '\'')
                unquoted = unquoted.substr(1, unquoted.size() - 2);
            // An empty unquoted value is passed over, so "charset=;charset=utf-8" goes on to find
            // utf-8. An empty value in double quotes does not come this way: it is returned as the
            // answer.
            if (unquoted.empty())
                continue;
            value = unquoted;
        }
        // `at` already stands on the next ";" or at the end, so continuing moves on to the next
        // parameter.
        if (name.empty() || !std::all_of(name.begin(), name.end(), isTokenCharacter)
            || !std::all_of(value.begin(), value.end(), isValueCharacter))
            continue;
        std::string lowered(name);
        for (char& c : lowered)
            c = lowerAscii(c);
        // In "text/html; Charset = 'utf-8'; x=1" the name is lowered to "charset" and utf-8 is
        // returned without reading x. Only the name is lowered; the value keeps its case.
        if (lowered == "charset")
            return value;
    }
    return std::string();
}

} // namespace tesvara::shim
