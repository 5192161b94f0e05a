#pragma once

// How the bytes of an HTML page read as text, decided as browsers decide it:
// a byte-order mark (UTF-8, UTF-16LE, UTF-16BE); else the charset of the
// response's Content-Type; else what the prescan of the page's first 1,024
// bytes finds (a <meta charset>, a <meta http-equiv="Content-Type"
// content="...; charset=...">, or an XML declaration); else UTF-8 when the
// bytes are UTF-8 (but for a few stray bytes, or a last character cut off
// beside whole ones) and windows-1252 when they are not. Only the labels
// browsers know count, each read as browsers read it (EncodingLabels): any
// other is no label, and the labels of the 7-bit encodings that hide markup
// read the page as one U+FFFD. The bytes then read through the encoding's
// decoder (TextDecoder).

#include "platform/shim/encoding/EncodingLabels.h"

#include <string>
#include <string_view>

namespace tesvara::shim {

class HtmlEncoding {
public:
    // Bytes of a page the encoding of a <meta> is looked for in.
    static constexpr size_t kMetaScanBytes = 1024;

    // The encoding the page reads in, by name (EncodingLabels), and the
    // length of its byte-order mark.
    using Choice = EncodingChoice;
    static Choice choose(std::string_view bytes, std::string_view contentType = std::string_view());

    // The page as UTF-8 without its byte-order mark: a view into the bytes
    // themselves when they are UTF-8 already (nothing copied), else into the
    // buffer. Always well-formed UTF-8.
    static std::string_view toUtf8(std::string_view bytes, std::string& buffer,
                                   std::string_view contentType = std::string_view());

    // The name of the encoding the HTML standard's prescan of the first
    // kMetaScanBytes bytes finds; empty when it finds none. The first <meta>
    // that names a known encoding gives it (within one <meta>, a "charset"
    // attribute over the charset of its "content"; one whose "charset" is
    // no known label gives none); a page that says it is UTF-16 there is in
    // an ASCII-compatible encoding, so UTF-8.
    static std::string metaEncoding(std::string_view bytes);
};

} // namespace tesvara::shim
