#pragma once

#include <cstdint>

namespace tesvara::shim {

// Little-endian fields of the bitmap and icon formats; the caller has
// checked that the bytes lie inside the input.
inline uint16_t readLittle16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t readLittle32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace tesvara::shim
