#pragma once

// Lower-case hexadecimal text and the SHA-256 digests of the system.

#include <cstdint>
#include <string>
#include <vector>

namespace tesvara {

// Two digits per byte, high half first.
std::wstring toLowerHex(const std::vector<uint8_t>& bytes);

// SHA-256 of the UTF-8 form of the text, as 64 lower-case hexadecimal digits.
std::wstring sha256Hex(const std::wstring& text);

// HMAC-SHA256 keyed with the UTF-8 form of the key over the message bytes,
// as 64 lower-case hexadecimal digits.
std::wstring hmacSha256Hex(const std::wstring& key, const std::string& message);

} // namespace tesvara
