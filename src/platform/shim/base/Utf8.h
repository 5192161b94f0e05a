#pragma once

// UTF-8 for the stand-in layer, which cannot use the system's own text
// helpers (it sits below them, in a library of its own). Wide strings hold
// code points; malformed input becomes U+FFFD.

#include <cstddef>
#include <string>

namespace tesvara::shim {

std::string utf8FromWide(const std::wstring& text);
std::wstring wideFromUtf8(const char* bytes, size_t length);

} // namespace tesvara::shim
