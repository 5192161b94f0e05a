#pragma once

// The encodings the web reads and the labels that name them: the one table
// pages (HtmlEncoding) and XML documents (XmlEncoding) look labels up in, as
// browsers do. A label is matched ignoring ASCII case and the white space
// around it; one the table does not hold (UTF-7, UTF-7-IMAP, names only iconv
// knows) names nothing, so the document reads as one without a label.
//
// Each encoding reads through a decoder named as XmlEncoding::decode takes
// it: an iconv name, or one of the decoders of XmlEncoding's own (the web's
// Big5, x-user-defined, and the "replacement" encoding, whose labels name
// 7-bit encodings that smuggle markup past a reader that sees ASCII: the
// whole document reads as one U+FFFD).

#include <string>
#include <string_view>

namespace tesvara::shim {

class EncodingLabels {
public:
    // The decoder names that are not iconv's.
    static constexpr const char* kBig5 = "BIG5";
    static constexpr const char* kUserDefined = "X-USER-DEFINED";
    static constexpr const char* kReplacement = "REPLACEMENT";

    // The decoder of the encoding the label names; empty for a label the
    // table does not hold.
    static std::string decoderOf(std::string_view label);
};

} // namespace tesvara::shim
