#include "platform/shim/xml/XmlTagScan.h"

#include <cstring>

namespace tesvara::shim {

namespace {

// The position after the first occurrence of the needle at or after from, or
// the end of the text.
size_t skipPast(std::string_view text, size_t from, const char* needle)
{
    const size_t found = text.find(needle, from);
    return found == std::string_view::npos ? text.size() : found + std::strlen(needle);
}

// The position after a document type declaration starting at from, whose
// internal subset (in brackets) may hold '>' of its own declarations.
size_t skipDoctype(std::string_view text, size_t from)
{
    int brackets = 0;
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return i + 1;
        }
    }
    return text.size();
}

} // namespace

bool XmlTagScan::attributesWithin(std::string_view text, size_t maxAttributes)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const size_t open = text.find('<', i);
        if (open == std::string_view::npos)
            return true;
        i = open + 1;
        if (text.compare(i, 3, "!--") == 0) {
            i = skipPast(text, i + 3, "-->");
        } else if (text.compare(i, 8, "![CDATA[") == 0) {
            i = skipPast(text, i + 8, "]]>");
        } else if (text.compare(i, 1, "?") == 0) {
            i = skipPast(text, i + 1, "?>");
        } else if (text.compare(i, 1, "!") == 0) {
            i = skipDoctype(text, i + 1);
        } else if (text.compare(i, 1, "/") != 0) {
            // A start tag: each attribute has one '=' outside quoted values.
            size_t attributes = 0;
            char quote = 0;
            for (; i < n; ++i) {
                const char c = text[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++attributes > maxAttributes)
                        return false;
                } else if (c == '>' || c == '<') {
                    break;
                }
            }
        }
    }
    return true;
}

} // namespace tesvara::shim
