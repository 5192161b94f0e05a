#pragma once

#include <cstddef>
#include <string_view>

namespace tesvara::shim {

// A quick look at the tags of a page before the HTML parser sees it. The
// parser looks through the open elements at many start tags, so a page that
// nests thousands of elements costs it time in the square of its size; this
// scan estimates the nesting from the tags alone, as the parser would see
// it (void and implicitly closed elements do not nest, a "/" closes only
// SVG and MathML elements, an HTML tag that breaks out of them closes them,
// an end tag closes only an element that is open and within its scope, the
// contents of raw-text elements and comments are skipped) and stops as soon
// as a limit is passed. Where it cannot tell, it errs deeper.
struct HtmlNestingScan {
    size_t maxDepth = 0;
    // The nesting depth at each start tag, summed.
    size_t work = 0;
    bool withinLimits = true;

    static HtmlNestingScan run(std::string_view text, size_t depthLimit, size_t workLimit);
};

} // namespace tesvara::shim
