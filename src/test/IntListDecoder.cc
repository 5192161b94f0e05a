/*
 * Turns Base64 text back into integers and hands them out through one forward cursor. decode has
 * to return true before anything is read: it rebuilds the list, takes the checksum off its end and
 * puts the cursor at the start. The reading methods share that cursor, so they must be called in
 * the order in which the values were added.
 */
#include "test/IntListDecoder.h"

#include "core/utils/Base64.h"
#include "test/IntListEncoder.h"

#include <cstdint>

namespace tesvara {

IntListDecoder::IntListDecoder()
    : position_(0)
{
}

bool IntListDecoder::decode(const std::string& base64)
{
    const std::string bytes = base64Decode(base64, '=');
    values_.clear();
    size_t i = 0;
    while (i < bytes.size()) {
        uint32_t value = 0;
        int shift = 0;
        bool complete = false;
        while (i < bytes.size()) {
            const uint32_t byte = static_cast<unsigned char>(bytes[i++]);
            // A fifth byte carries the top 4 bits; anything more would not
            // fit the value.
            if (shift == 28 && (byte & 0xF0) != 0)
                return false;
            // Each byte adds seven bits above the previous ones: AC 02 gives 0x2C + (2 << 7) =
            // 300.
            value |= (byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                complete = true;
                break;
            }
            shift += 7;
        }
        if (complete)
            values_.push_back(static_cast<int>(value));
    }
    // back() on an empty vector is undefined, so this test must come first.
    if (values_.empty())
        return false;
    const int checksum = values_.back();
    values_.pop_back();
    if (checksum != intListChecksum(values_))
        return false;
    position_ = 0;
    return true;
}

bool IntListDecoder::next(unsigned& value)
{
    if (position_ >= values_.size())
        return false;
    value = static_cast<unsigned>(values_[position_++]);
    return true;
}

bool IntListDecoder::readArray(int* values, int expected)
{
    unsigned count = 0;
    const bool haveCount = next(count);
    // A mismatch leaves the output untouched, though the count has been consumed. At the end of
    // the list count stays 0, which passes when 0 is expected; haveCount then makes the answer
    // false.
    if (static_cast<int>(count) != expected)
        return false;
    if (count == 0)
        return haveCount;
    bool all = true;
    for (unsigned i = 0; i < count; ++i) {
        unsigned value = 0;
        if (!next(value))
            all = false;
        values[i] = all ? static_cast<int>(value) : 0;
    }
    return all;
}

bool IntListDecoder::readVector(std::vector<int>* values)
{
    unsigned count = 0;
    if (!next(count))
        return false;
    // A count beyond the values left would only add zeros; it is not
    // trusted to size the vector.
    if (count > values_.size() - position_) {
        // A negative count lands here too, since it reads as a huge unsigned number.
        unsigned value = 0;
        while (next(value))
            values->push_back(static_cast<int>(value));
        return false;
    }
    for (unsigned i = 0; i < count; ++i)
        values->push_back(values_[position_++]);
    return true;
}

} // namespace tesvara
