/*
 * Computes SHA-256 digests and HMACs with Crypto++ and returns them as lower-case hexadecimal
 * text, all through one shared formatter.
 */
#include "core/utils/Digest.h"

#include "core/utils/TextUtils.h"

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

namespace tesvara {

// Two digits per byte, high half first, with leading zeros kept: 0x0a becomes "0a".
std::wstring toLowerHex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return fromUtf8(hex);
}

// Hashes the UTF-8 form, so the result does not depend on the width of wchar_t; always 64 digits.
std::wstring sha256Hex(const std::wstring& text)
{
    const std::string utf8 = toUtf8(text);
    std::vector<uint8_t> digest(CryptoPP::SHA256::DIGESTSIZE);
    CryptoPP::SHA256 hash;
    hash.CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(utf8.data()),
                         utf8.size());
    return toLowerHex(digest);
}

// The key's UTF-8 bytes are used as they stand, so a hexadecimal key is not decoded first.
std::wstring hmacSha256Hex(const std::wstring& key, const std::string& message)
{
    const std::string keyBytes = toUtf8(key);
    CryptoPP::HMAC<CryptoPP::SHA256> mac(reinterpret_cast<const CryptoPP::byte*>(keyBytes.data()),
                                         keyBytes.size());
    std::vector<uint8_t> digest(mac.DigestSize());
    mac.CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(message.data()),
                        message.size());
    return toLowerHex(digest);
}

} // namespace tesvara
