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

// The position after the quoted literal whose opening quote is at from.
size_t skipLiteral(std::string_view text, size_t from)
{
    const size_t close = text.find(text[from], from + 1);
    return close == std::string_view::npos ? text.size() : close + 1;
}

// The position after the internal subset whose text starts at from (after
// its '['). Comments, processing instructions and the literals of the
// declarations are read by their own syntax, so no bracket, quote or '>'
// inside them ends anything. (What the entities declared here expand to is
// scanned as the parser declares them: XmlEntityRules.)
size_t skipInternalSubset(std::string_view text, size_t from)
{
    size_t i = from;
    while (i < text.size()) {
        if (text[i] == ']')
            return i + 1;
        if (text.compare(i, 4, "<!--") == 0) {
            i = skipPast(text, i + 4, "-->");
        } else if (text.compare(i, 2, "<?") == 0) {
            i = skipPast(text, i + 2, "?>");
        } else if (text.compare(i, 2, "<!") == 0) {
            for (i += 2; i < text.size() && text[i] != '>';)
                i = text[i] == '"' || text[i] == '\'' ? skipLiteral(text, i) : i + 1;
            if (i < text.size())
                ++i;
        } else {
            ++i; // white space and parameter entity references
        }
    }
    return text.size();
}

// The position after a document type declaration whose text starts at from:
// its public and system literals, then its internal subset, may hold '>'.
size_t skipDoctype(std::string_view text, size_t from)
{
    size_t i = from;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'')
            i = skipLiteral(text, i);
        else if (c == '[')
            i = skipInternalSubset(text, i + 1);
        else if (c == '>')
            return i + 1;
        else
            ++i;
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
