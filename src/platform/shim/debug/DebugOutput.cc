/*
 * Writes by length, so nulls inside the text are kept.
 */
#include "platform/shim/debug/DebugOutput.h"

#include <cstdio>

namespace tesvara::shim {

void outputDebugString(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace tesvara::shim
