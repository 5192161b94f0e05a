#pragma once

// How the bytes of an XML document read as text. The document's own signs
// decide, in this order: a byte-order mark; the byte pattern of its first
// characters (UTF-16 and UTF-32 without a mark); the encoding its XML
// declaration names; the charset the HTTP response names when the document
// declares none; UTF-8 otherwise. Only the labels browsers know count
// (EncodingLabels), read as browsers read them; any other label is no label.
// The bytes read through the web's decoders (TextDecoder), and UTF-32,
// which only XML's own detection names, through a reader of its own; bytes
// that are invalid in the chosen encoding become U+FFFD, never a lost
// document.

#include "platform/shim/encoding/EncodingLabels.h"

#include <string>
#include <string_view>

namespace tesvara::shim {

class XmlEncoding {
public:
    // The encoding the bytes are read in, by its name (EncodingLabels:
    // "UTF-8", "UTF-16LE", "windows-1252", ..., or "UTF-32LE" and
    // "UTF-32BE"), and how long its byte-order mark is.
    using Choice = EncodingChoice;

    static Choice choose(std::string_view bytes, std::string_view httpCharset = std::string_view());

    // The document as UTF-8, without its byte-order mark. Its declaration is
    // left as written: the parser is told to ignore it.
    static std::string toUtf8(std::string_view bytes, std::string_view httpCharset = std::string_view());
    // The same text as a view: into the bytes themselves when they are valid
    // UTF-8 already (nothing copied), else into the buffer. Always
    // well-formed UTF-8.
    static std::string_view toUtf8(std::string_view bytes, std::string& buffer,
                                   std::string_view httpCharset = std::string_view());

    // The "charset" parameter of a Content-Type value, unquoted; empty when
    // there is none (EncodingLabels::charsetOfContentType).
    static std::string charsetOfContentType(std::string_view contentType);

    // The encoding named by the XML declaration at the start of ASCII-like
    // bytes; empty when there is no declaration or it names none.
    static std::string declaredEncoding(std::string_view bytes);
};

} // namespace tesvara::shim
