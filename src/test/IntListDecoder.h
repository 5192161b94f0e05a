#pragma once

// Reads the text IntListEncoder writes: checks the closing checksum, then
// hands the values out in order.

#include <string>
#include <vector>

namespace tesvara {

class IntListDecoder {
public:
    IntListDecoder();

    // False when the text holds no value or its last value is not the
    // checksum of the others. A number cut short at the end is dropped; a
    // number longer than five bytes or with bits beyond 32 makes the whole
    // text invalid.
    bool decode(const std::string& base64);
    bool next(unsigned& value);
    // A count equal to `expected`, then that many values (0 for each that
    // is missing); true only when all were present.
    bool readArray(int* values, int expected);
    // A count, then that many values appended; when fewer are left, those
    // left are appended and the answer is false.
    bool readVector(std::vector<int>* values);

    const std::vector<int>& values() const { return values_; }

private:
    std::vector<int> values_;
    unsigned position_;
};

} // namespace tesvara
