#pragma once

// Base64 in the standard alphabet with a caller-chosen pad character ("="
// for reports and the installation id, "#" where "=" would clash with the
// text the result is stored in). No line breaks are written; decoding skips
// every byte outside the alphabet and stops at the pad character.

#include <cstddef>
#include <string>

namespace tesvara {

std::string base64EncodeBytes(const unsigned char* bytes, size_t count, char pad);
std::string base64Encode(const std::string& bytes, char pad);
std::string base64Decode(const std::string& text, char pad);

} // namespace tesvara
