/*
 * Copies a page while swapping the digits of numeric references above the last code point for
 * those of U+FFFD. The scan jumps from one ampersand to the next, and the output is built only
 * once such a reference turns up, so an ordinary page costs no copy.
 */
#include "platform/shim/html/HtmlNumericReferences.h"

#include <cstring>

namespace tesvara::shim {

namespace {

const unsigned long kLastCodePoint = 0x10FFFF;

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool HtmlNumericReferences::rewriteOutOfRange(std::string_view text, std::string& rewritten)
{
    bool changed = false;
    size_t copied = 0; // bytes of text already in rewritten
    size_t at = 0;
    while (true) {
        const void* found = at < text.size() ? std::memchr(text.data() + at, '&', text.size() - at) : nullptr;
        if (!found)
            break;
        at = static_cast<size_t>(static_cast<const char*>(found) - text.data()) + 1;
        if (at >= text.size() || text[at] != '#')
            continue;
        size_t digits = at + 1;
        const bool hex = digits < text.size() && (text[digits] == 'x' || text[digits] == 'X');
        if (hex)
            ++digits;
        // The value, held at the first value past the last code point.
        unsigned long value = 0;
        size_t end = digits;
        // Digits past the limit are still consumed but no longer added, so value cannot overflow
        // however long the run is. For 4294967356 it stops growing at 4294967.
        for (int digit; end < text.size() && (digit = digitValue(text[end], hex)) >= 0; ++end)
            if (value <= kLastCodePoint)
                value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        at = end;
        if (end == digits || value <= kLastCodePoint)
            continue;
        if (!changed) {
            rewritten.clear();
            rewritten.reserve(text.size());
            changed = true;
        }
        // The copied stretch ends after "&#" or "&#x"; resuming at end then leaves any semicolon
        // in place.
        rewritten.append(text.data() + copied, digits - copied);
        rewritten += hex ? "FFFD" : "65533";
        copied = end;
    }
    if (changed)
        rewritten.append(text.data() + copied, text.size() - copied);
    return changed;
}

} // namespace tesvara::shim
