#pragma once

#include <string>

namespace tesvara::host {

// The text with every control character (a line break, say) as "?", so that
// what it holds, an address from a document, say, prints as one line.
std::string oneLine(const std::string& text);

} // namespace tesvara::host
