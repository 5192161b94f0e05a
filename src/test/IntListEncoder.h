#pragma once

// A compact text form of a list of 32-bit integers: each value as an unsigned
// base-128 number (least significant 7 bits first, bit 7 set on every byte
// but a number's last), the list closed by a checksum value, the bytes
// carried as Base64 with "=" padding. A producer appends its values, then
// addChecksum, then takes the text; IntListDecoder reads it back.

#include <string>
#include <vector>

namespace tesvara {

// The wrapping 32-bit sum of the values, taken as unsigned, modulo 123: always
// below 128, so a checksum is one byte.
int intListChecksum(const std::vector<int>& values);

class IntListEncoder {
public:
    IntListEncoder();

    void add(int value);
    // The count, then the values.
    void addArray(const int* values, int count);
    void addVector(const std::vector<int>& values);
    // Four values of four bytes each, most significant first; no count.
    void addBlock16(const unsigned char* bytes);
    // Each UTF-16 code unit of the text (a pair for a code point beyond the
    // basic plane); no count.
    void addText(const std::wstring& text);
    void addChecksum();

    void encode();
    std::string toBase64();
    std::string bytes();

    const std::vector<int>& values() const { return values_; }

private:
    bool encoded_;
    std::string bytes_;
    std::vector<int> values_;
};

} // namespace tesvara
