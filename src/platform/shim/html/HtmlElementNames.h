#pragma once

// Groups of HTML element names that the parser's stand-in treats alike
// (internal to the stand-in layer).

#include <string>

namespace tesvara::shim {

// Whether the name is one of the null-terminated list.
bool htmlNameIn(const std::string& name, const char* const* names);

// Elements that have no end tag and no contents.
extern const char* const kHtmlVoidElements[];

} // namespace tesvara::shim
