#pragma once

#include <string>
#include <string_view>

namespace tesvara::shim {

// Numeric character references the HTML parser cannot be given as written.
// Gumbo reads the digits of "&#...;" into an int without checking for
// overflow, so "&#2147483648;" ends the text or attribute it stands in and
// "&#4294967356;" comes out as "<". Any reference to a value past U+10FFFF
// means U+FFFD in HTML, so it is rewritten as a reference to U+FFFD (the same
// form, decimal or hexadecimal, and the same terminator) before the parser
// sees the page; every other byte stays. Raw text (scripts, styles, comments)
// is rewritten alike: it is never shown or run.
struct HtmlNumericReferences {
    // False, writing nothing, when the text holds no such reference.
    static bool rewriteOutOfRange(std::string_view text, std::string& rewritten);
};

} // namespace tesvara::shim
