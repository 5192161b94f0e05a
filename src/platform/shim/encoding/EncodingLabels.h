#pragma once

// The encodings the web reads and the labels that name them: the one table
// pages (HtmlEncoding) and XML documents (XmlEncoding) look labels up in, as
// browsers do. A label is matched ignoring ASCII case and the white space
// around it; one the table does not hold (UTF-7, UTF-7-IMAP, names only some
// converter knows) names nothing, so the document reads as one without a
// label. Each encoding reads through its own decoder (TextDecoder); the
// labels of the "replacement" encoding name 7-bit encodings that smuggle
// markup past a reader that sees ASCII: the whole document reads as one
// U+FFFD.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesvara::shim {

enum class Encoding : uint8_t {
    Utf8,
    // The single-byte encodings, in the order of their tables
    // (EncodingIndexes::kSingleByte).
    Ibm866,
    Iso8859_2,
    Iso8859_3,
    Iso8859_4,
    Iso8859_5,
    Iso8859_6,
    Iso8859_7,
    Iso8859_8,
    Iso8859_10,
    Iso8859_13,
    Iso8859_14,
    Iso8859_15,
    Iso8859_16,
    Koi8R,
    Koi8U,
    Macintosh,
    Windows874,
    Windows1250,
    Windows1251,
    Windows1252,
    Windows1253,
    Windows1254,
    Windows1255,
    Windows1256,
    Windows1257,
    Windows1258,
    XMacCyrillic,
    // ISO-8859-8 in logical order: the same table.
    Iso8859_8I,
    Gbk,
    Gb18030,
    Big5,
    EucJp,
    Iso2022Jp,
    ShiftJis,
    EucKr,
    Replacement,
    Utf16Be,
    Utf16Le,
    XUserDefined,
};

// The encoding a document's bytes are read in, by name, and how long its
// byte-order mark is.
struct EncodingChoice {
    std::string name;
    size_t byteOrderMarkLength = 0;
};

class EncodingLabels {
public:
    // The encoding a label names; none for a label the table does not hold.
    static std::optional<Encoding> find(std::string_view label);
    // The encoding's name ("UTF-8", "Shift_JIS", "windows-1252", ...),
    // itself one of its labels.
    static const char* name(Encoding encoding);
    // The name of the encoding a label names; empty for a label the table
    // does not hold.
    static std::string nameOf(std::string_view label);
    // Whether the encoding reads ASCII as ASCII, so that a label found in
    // bytes read as ASCII can be right (UTF-16 cannot).
    static bool isAsciiCompatible(Encoding encoding);

    // The "charset" parameter of a Content-Type value, unquoted; empty when
    // there is none.
    static std::string charsetOfContentType(std::string_view contentType);
};

} // namespace tesvara::shim
