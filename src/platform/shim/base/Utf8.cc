/*
 * Converts between wide code points and UTF-8 by hand, without the C locale. Both directions put
 * U+FFFD in place of what they cannot convert and carry on, so neither reports a failure.
 */
#include "platform/shim/base/Utf8.h"

#include <cstdint>

namespace tesvara::shim {

std::string utf8FromWide(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wide : text) {
        uint32_t c = static_cast<uint32_t>(wide);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // Lead byte, then continuation bytes from the highest six bits down.
        int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        static const unsigned char leads[] = {0, 0xC0, 0xE0, 0xF0};
        // For U+20AC extra is 2: the lead is 0xE0 | 0x2 = 0xE2, then shifts 6 and 0 give 0x82 and
        // 0xAC.
        out += static_cast<char>(leads[extra] | (c >> (6 * extra)));
        for (int shift = 6 * (extra - 1); shift >= 0; shift -= 6)
            out += static_cast<char>(0x80 | ((c >> shift) & 0x3F));
    }
    return out;
}

std::wstring wideFromUtf8(const char* bytes, size_t length)
{
    std::wstring out;
    out.reserve(length);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        unsigned char lead = p[i];
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                                                               : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // A stray continuation byte, or a sequence cut off by the end of the input; the length
        // check also keeps p[i + taken] in range below.
        if (extra < 0 || length - i <= static_cast<size_t>(extra)) {
            out += L'\uFFFD';
            ++i;
            continue;
        }
        // Strips the length bits from the lead: the mask is 0x1F, 0x0F or 0x07 for one, two or
        // three extra bytes.
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        int taken = 1;
        for (; taken <= extra; ++taken) {
            unsigned char next = p[i + taken];
            if ((next & 0xC0) != 0x80)
                break;
            c = (c << 6) | (next & 0x3F);
        }
        // The least code point that needs each length: C0 80 decodes to 0, below 0x80, so it is
        // refused as overlong.
        static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (taken <= extra || c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // A broken or overlong sequence: one replacement, resume after its lead.
            out += L'\uFFFD';
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += taken;
    }
    return out;
}

} // namespace tesvara::shim
