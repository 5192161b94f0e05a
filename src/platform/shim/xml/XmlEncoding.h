#pragma once

// How the bytes of an XML document read as text. The document's own signs
// decide, in this order: a byte-order mark; the byte pattern of its first
// characters (UTF-16 and UTF-32 without a mark); the encoding its XML
// declaration names; the charset the HTTP response names when the document
// declares none; UTF-8 otherwise. Only the labels browsers know count
// (EncodingLabels), read as browsers read them; any other label is no label.
// Decoding goes through iconv (Big5 through the union of iconv's two Big5
// tables, as the web reads it); bytes that are invalid in the chosen
// encoding become U+FFFD one by one, never a lost document.

#include <string>
#include <string_view>

namespace tesvara::shim {

class XmlEncoding {
public:
    // The encoding the bytes are read in, by its decoder's name
    // (EncodingLabels: "UTF-8", "UTF-16LE", "WINDOWS-1252", ...), and how
    // long its byte-order mark is.
    struct Choice {
        std::string name;
        size_t byteOrderMarkLength = 0;
    };

    static Choice choose(std::string_view bytes, std::string_view httpCharset = std::string_view());

    // The document as UTF-8, without its byte-order mark. Its declaration is
    // left as written: the parser is told to ignore it.
    static std::string toUtf8(std::string_view bytes, std::string_view httpCharset = std::string_view());
    // The same text as a view: into the bytes themselves when they are valid
    // UTF-8 already (nothing copied), else into the buffer. Empty when the
    // encoding cannot be read.
    static std::string_view toUtf8(std::string_view bytes, std::string& buffer,
                                   std::string_view httpCharset = std::string_view());

    // The bytes (without a byte-order mark) read in an encoding as `choose`
    // names it, as UTF-8: a view into the bytes themselves when the encoding
    // is UTF-8 and they are valid, else into the buffer. Empty when the
    // encoding cannot be read.
    static std::string_view decode(std::string_view bytes, const std::string& encoding, std::string& buffer);
    // The decoder an encoding label reads as ("latin1" as "WINDOWS-1252",
    // "Shift_JIS" as "CP932", any Big5 label as "BIG5", ...) when browsers
    // know the label and it can be right for bytes read as ASCII (not
    // UTF-16); empty otherwise.
    static std::string encodingOfLabel(std::string_view label);
    // Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates
    // or code points past U+10FFFF).
    static bool isWellFormedUtf8(std::string_view bytes);
    // How bytes read as UTF-8: their well-formed characters past ASCII, the
    // invalid sequences among them (each read as one U+FFFD), and whether
    // the bytes end inside a character.
    struct Utf8Count {
        size_t characters = 0;
        size_t invalid = 0;
        bool cutOff = false;
    };
    static Utf8Count countUtf8(std::string_view bytes);

    // The "charset" parameter of a Content-Type value, unquoted; empty when
    // there is none.
    static std::string charsetOfContentType(std::string_view contentType);

    // The encoding named by the XML declaration at the start of ASCII-like
    // bytes; empty when there is no declaration or it names none.
    static std::string declaredEncoding(std::string_view bytes);
};

} // namespace tesvara::shim
