/*
 * Turns the label a document gives for its encoding into the name of the decoder that reads it.
 * The rows of one constant table hold the labels as space-separated text; the first lookup splits
 * them into a hash map from label to row, and later lookups share that map. A label is trimmed,
 * checked for length and lowered before it is looked up, so the table needs just one spelling of
 * each. What comes back is the row's decoder, or an empty string when no row has the label.
 */
#include "platform/shim/xml/EncodingLabels.h"

#include <unordered_map>

namespace tesvara::shim {

namespace {

// A row of the table. Its labels must be in lower case with single spaces between them: the lookup
// lowers the label it is asked for, not these, so a capital here would never match.
struct Encoding {
    const char* name;
    // What a lookup answers with. It may differ from the name and be shared between rows: GBK and
    // gb18030 both read through GB18030.
    const char* decoder;
    // Its labels in lower case, separated by spaces.
    const char* labels;
};

// Every encoding the web reads, with every label browsers accept for it.
const Encoding kEncodings[] = {
    {"UTF-8", "UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"IBM866", "IBM866", "866 cp866 csibm866 ibm866"},
    {"ISO-8859-2", "ISO-8859-2",
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"ISO-8859-3", "ISO-8859-3",
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"ISO-8859-4", "ISO-8859-4",
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"ISO-8859-5", "ISO-8859-5",
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {"ISO-8859-6", "ISO-8859-6",
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i "
     "iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {"ISO-8859-7", "ISO-8859-7",
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
     "iso_8859-7:1987 sun_eu_greek"},
    {"ISO-8859-8", "ISO-8859-8",
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 "
     "iso_8859-8:1988 visual"},
    // The same bytes in logical order: they read the same.
    {"ISO-8859-8-I", "ISO-8859-8", "csiso88598i iso-8859-8-i logical"},
    {"ISO-8859-10", "ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"ISO-8859-13", "ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", "ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", "ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"ISO-8859-16", "ISO-8859-16", "iso-8859-16"},
    {"KOI8-R", "KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"KOI8-U", "KOI8-U", "koi8-ru koi8-u"},
    {"macintosh", "MACINTOSH", "csmacintosh mac macintosh x-mac-roman"},
    {"windows-874", "WINDOWS-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"windows-1250", "WINDOWS-1250", "cp1250 windows-1250 x-cp1250"},
    {"windows-1251", "WINDOWS-1251", "cp1251 windows-1251 x-cp1251"},
    // Latin-1 and ASCII are read as the superset their writers use.
    {"windows-1252", "WINDOWS-1252",
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 "
     "iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {"windows-1253", "WINDOWS-1253", "cp1253 windows-1253 x-cp1253"},
    {"windows-1254", "WINDOWS-1254",
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
     "windows-1254 x-cp1254"},
    {"windows-1255", "WINDOWS-1255", "cp1255 windows-1255 x-cp1255"},
    {"windows-1256", "WINDOWS-1256", "cp1256 windows-1256 x-cp1256"},
    {"windows-1257", "WINDOWS-1257", "cp1257 windows-1257 x-cp1257"},
    {"windows-1258", "WINDOWS-1258", "cp1258 windows-1258 x-cp1258"},
    {"x-mac-cyrillic", "MAC-CYRILLIC", "x-mac-cyrillic x-mac-ukrainian"},
    // GB2312 and GBK read as their superset.
    {"GBK", "GB18030", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"gb18030", "GB18030", "gb18030"},
    {"Big5", EncodingLabels::kBig5, "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"EUC-JP", "EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"ISO-2022-JP", "ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    // Shift_JIS and EUC-KR read as the Windows code pages.
    {"Shift_JIS", "CP932", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"EUC-KR", "CP949",
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {"replacement", EncodingLabels::kReplacement,
     "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {"UTF-16BE", "UTF-16BE", "unicodefffe utf-16be"},
    {"UTF-16LE", "UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {"x-user-defined", EncodingLabels::kUserDefined, "x-user-defined"},
};

bool isLabelSpace(char c)
{
    // Spelled out rather than left to isspace, which depends on the locale and also takes the
    // vertical tab.
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Null for a label that is empty, too long or unknown; otherwise a pointer into the constant
// table, good for the life of the program.
const Encoding* find(std::string_view label)
{
    // Built by the first call, while other threads arriving then wait for it; afterwards it is
    // only read, so lookups need no lock.
    static const std::unordered_map<std::string, const Encoding*> byLabel = [] {
        std::unordered_map<std::string, const Encoding*> labels;
        for (const Encoding& encoding : kEncodings) {
            const std::string_view all(encoding.labels);
            size_t at = 0;
            while (at < all.size()) {
                // For "l2 latin2" the first pass finds the space at 2 and stores "l2"; the second
                // starts at 3, finds no space, takes the end at 9 and stores "latin2".
                size_t end = all.find(' ', at);
                if (end == std::string_view::npos)
                    end = all.size();
                // A label already in the map stays with its earlier row, so row order would decide
                // a duplicate.
                labels.emplace(std::string(all.substr(at, end - at)), &encoding);
                at = end + 1;
            }
        }
        return labels;
    }();
    // Only the view shrinks, not the caller's text. Emptiness is tested first because front()
    // needs a character; a label of nothing but white space ends up empty and is turned away
    // below.
    while (!label.empty() && isLabelSpace(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && isLabelSpace(label.back()))
        label.remove_suffix(1);
    // No label is longer.
    if (label.empty() || label.size() > 32)
        return nullptr;
    // Copied only after the length test, so an overlong label costs no allocation.
    std::string lower(label);
    // Only A to Z change, whatever the locale; other bytes stay as they are and must match
    // exactly.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const auto found = byLabel.find(lower);
    return found == byLabel.end() ? nullptr : found->second;
}

} // namespace

std::string EncodingLabels::decoderOf(std::string_view label)
{
    const Encoding* encoding = find(label);
    // No row has an empty decoder, so an empty result always means an unknown label. " Latin1\n"
    // is trimmed and lowered to "latin1" and gives "WINDOWS-1252".
    return encoding ? encoding->decoder : std::string();
}

} // namespace tesvara::shim
