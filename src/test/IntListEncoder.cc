/*
 * Collects integers and writes them as variable-length bytes, then as Base64. Every adding method
 * goes through add, which marks the bytes as stale, so toBase64 and bytes encode again only after
 * a change. addChecksum belongs last, because it covers just the values present at that moment.
 */
#include "test/IntListEncoder.h"

#include "core/utils/Base64.h"

#include <cstdint>

namespace tesvara {

int intListChecksum(const std::vector<int>& values)
{
    uint32_t sum = 0;
    for (int value : values)
        sum += static_cast<uint32_t>(value);
    // For the single value -1 the sum is 4294967295 and the result 36.
    return static_cast<int>(sum % 123u);
}

IntListEncoder::IntListEncoder()
    : encoded_(true)
{
}

void IntListEncoder::add(int value)
{
    values_.push_back(value);
    encoded_ = false;
}

void IntListEncoder::addArray(const int* values, int count)
{
    add(count);
    for (int i = 0; i < count; ++i)
        add(values[i]);
}

void IntListEncoder::addVector(const std::vector<int>& values)
{
    add(static_cast<int>(values.size()));
    for (int value : values)
        add(value);
}

void IntListEncoder::addBlock16(const unsigned char* bytes)
{
    for (int i = 0; i < 16; i += 4) {
        const uint32_t word = (uint32_t(bytes[i]) << 24) | (uint32_t(bytes[i + 1]) << 16)
            | (uint32_t(bytes[i + 2]) << 8) | uint32_t(bytes[i + 3]);
        add(static_cast<int>(word));
    }
}

void IntListEncoder::addText(const std::wstring& text)
{
    for (wchar_t c : text) {
        const uint32_t code = static_cast<uint32_t>(c);
        // Reached where wchar_t has 32 bits; 16-bit surrogates pass through below unchanged.
        // U+1F600 leaves 0xF600, giving D83D and DE00.
        if (code >= 0x10000 && code <= 0x10FFFF) {
            add(static_cast<int>(0xD800 + ((code - 0x10000) >> 10)));
            add(static_cast<int>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            add(static_cast<int>(code));
        }
    }
}

void IntListEncoder::addChecksum()
{
    // The sum is computed before add appends it, so it never includes itself.
    add(intListChecksum(values_));
}

void IntListEncoder::encode()
{
    bytes_.clear();
    for (int value : values_) {
        // Unsigned, so the shift brings in zeros and a negative value ends after five bytes. 300
        // becomes AC 02.
        uint32_t rest = static_cast<uint32_t>(value);
        while (rest >= 0x80) {
            bytes_.push_back(static_cast<char>(0x80 | (rest & 0x7F)));
            rest >>= 7;
        }
        bytes_.push_back(static_cast<char>(rest));
    }
    encoded_ = true;
}

std::string IntListEncoder::toBase64()
{
    if (!encoded_)
        encode();
    return base64Encode(bytes_, '=');
}

std::string IntListEncoder::bytes()
{
    if (!encoded_)
        encode();
    return bytes_;
}

} // namespace tesvara
