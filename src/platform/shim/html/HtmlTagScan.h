#pragma once

#include <cstddef>
#include <string_view>

namespace tesvara::shim {

// What the tags of a page hold, as the parser's tokenizer reads them: how
// many attribute names one tag writes at most (duplicates included, which
// the tokenizer compares with the others just the same) and the longest tag
// name. The scan reads a tag from every "<" that could open one, whatever
// lies around it (script, comment or attribute value), so no tag the parser
// sees is missed; it runs the tokenizer's states for all of them at once, so
// it stays linear in the text.
struct HtmlTagScan {
    size_t mostAttributes = 0;
    size_t longestName = 0;

    // Stops as soon as a tag writes more than `attributeLimit` names.
    static HtmlTagScan run(std::string_view text, size_t attributeLimit);
};

} // namespace tesvara::shim
