#pragma once

#include "core/utils/TextUtils.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace tesvara {

// An integer as the messaging side writes and reads it: 0 and the empty text
// are one value, so a zero identifier is never written as "0". Over an
// unsigned 64-bit integer it is the identifier type (object, thread and
// contact ids, revisions, time stamps); over int it carries the int fields.
template <class Int>
class TQInt {
public:
    TQInt() : value_(0) {}
    TQInt(Int value) : value_(value) {}

    Int value() const { return value_; }

    // The decimal digits, a minus sign before negative values; 0 gives "".
    std::wstring toString() const
    {
        return value_ == 0 ? std::wstring() : std::to_wstring(value_);
    }

    // The whole text must be one decimal number of the type; anything else
    // (stray characters, a sign the type cannot hold, a value out of range)
    // reads as 0, as does the empty text.
    void setFromString(const std::wstring& text)
    {
        value_ = 0;
        if (text.empty())
            return;
        const std::string digits = toUtf8(text);
        Int parsed = 0;
        const char* end = digits.data() + digits.size();
        const std::from_chars_result result = std::from_chars(digits.data(), end, parsed, 10);
        if (result.ec == std::errc() && result.ptr == end)
            value_ = parsed;
    }

    TQInt& operator=(Int value)
    {
        value_ = value;
        return *this;
    }
    TQInt& operator=(const std::wstring& text)
    {
        setFromString(text);
        return *this;
    }

    friend bool operator==(const TQInt& a, const TQInt& b) { return a.value_ == b.value_; }
    friend bool operator!=(const TQInt& a, const TQInt& b) { return a.value_ != b.value_; }
    friend bool operator<(const TQInt& a, const TQInt& b) { return a.value_ < b.value_; }
    friend bool operator>(const TQInt& a, const TQInt& b) { return a.value_ > b.value_; }
    friend bool operator<=(const TQInt& a, const TQInt& b) { return a.value_ <= b.value_; }
    friend bool operator>=(const TQInt& a, const TQInt& b) { return a.value_ >= b.value_; }

private:
    Int value_;
};

// The identifier type of the messaging side.
typedef TQInt<uint64_t> TQInt64;

} // namespace tesvara
