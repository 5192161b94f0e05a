#pragma once

// Bytes read as text in one of the web's encodings, as browsers read them:
// each encoding's decoder follows the Encoding Standard's algorithm over its
// index tables (EncodingIndexes), with U+FFFD for each error (for UTF-8, one
// for each maximal invalid subpart), an ASCII byte after a bad lead given
// back to the text, and a sequence the end of the bytes cuts off read as one
// U+FFFD. What comes out is always well-formed UTF-8.

#include "platform/shim/encoding/EncodingLabels.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tesvara::shim {

class TextDecoder {
public:
    // The bytes (a byte-order mark, if any, left out by the caller) read in
    // the encoding, as UTF-8 in `out` (its old content replaced).
    static void decode(std::string_view bytes, Encoding encoding, std::string& out);
    // The same text as a view: into the bytes themselves when the encoding
    // is UTF-8 and they are well-formed (nothing copied), else into `buffer`.
    static std::string_view toUtf8(std::string_view bytes, Encoding encoding, std::string& buffer);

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
};

} // namespace tesvara::shim
