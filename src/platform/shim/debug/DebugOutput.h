#pragma once

#include <string>

namespace tesvara::shim {

// The debugger output channel: on this platform, standard error. Each call
// writes the text as given, at once.
void outputDebugString(const std::string& text);

} // namespace tesvara::shim
