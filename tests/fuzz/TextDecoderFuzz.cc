// A fuzz target: any bytes, read in every encoding and through the page's
// and the feed's roads to their parsers, must come out as well-formed UTF-8
// (checked here byte by byte, apart from the decoders' own check); nothing
// may crash, hang or read outside the input.
//
// Built with libFuzzer by scripts/fuzz (clang); run `scripts/fuzz
// TextDecoderFuzz [SECONDS]`.
#include "platform/shim/encoding/TextDecoder.h"
#include "platform/shim/html/HtmlEncoding.h"
#include "platform/shim/xml/XmlEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Whether the text is well-formed UTF-8, by the table of well-formed byte
// sequences.
bool wellFormed(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        size_t length = 0;
        unsigned low = 0x80, high = 0xBF;
        if (c < 0x80)
            length = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        else
            return false;
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned b = p[i + k];
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

void check(std::string_view text, const char* road)
{
    if (!wellFormed(text)) {
        std::fprintf(stderr, "%s gave ill-formed UTF-8\n", road);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tesvara::shim;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string out;
    for (int e = 0; e <= static_cast<int>(Encoding::XUserDefined); ++e) {
        const auto encoding = static_cast<Encoding>(e);
        TextDecoder::decode(bytes, encoding, out);
        check(out, EncodingLabels::name(encoding));
        if (encoding == Encoding::Utf8 && TextDecoder::isWellFormedUtf8(bytes) != wellFormed(bytes))
            check(std::string_view("\xFF", 1), "isWellFormedUtf8");
    }
    check(HtmlEncoding::toUtf8(bytes, out), "HtmlEncoding");
    check(XmlEncoding::toUtf8(bytes), "XmlEncoding");
    return 0;
}
