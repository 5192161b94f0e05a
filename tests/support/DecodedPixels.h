/*
 * Decodes image bytes held in memory into an owned pixel buffer, whose pixels tests can then read
 * and compare channel by channel, exactly or within a tolerance.
 */
#pragma once

// Runs the platform image decoder and reads back its pixels.

#include "platform/win/ImageDecode.h"

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

namespace tesvara::test {

// One premultiplied pixel as its bytes in memory order.
struct Bgra {
    // Held as int, so operator<< prints numbers where uint8_t would print characters.
    int b = 0, g = 0, r = 0, a = 0;

    bool operator==(const Bgra& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
    bool near(const Bgra& o, int tolerance) const
    {
        return std::abs(b - o.b) <= tolerance && std::abs(g - o.g) <= tolerance &&
               std::abs(r - o.r) <= tolerance && std::abs(a - o.a) <= tolerance;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Bgra& p)
{
    return out << "B" << p.b << " G" << p.g << " R" << p.r << " A" << p.a;
}

struct DecodedPixels {
    // Released with free, so the buffer has to come from malloc or its relatives.
    std::unique_ptr<uint32_t, void (*)(void*)> pixels{nullptr, &std::free};
    Vec2 size;
    int stride = 0;

    bool ok() const { return pixels != nullptr; }
    // The stride counts uint32_t pixels, not bytes: with a stride of 8, at(2, 1) reads element 10.
    // Coordinates are not checked, and ok() must hold first.
    Bgra at(int x, int y) const
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(pixels.get() + y * stride + x);
        return Bgra{p[0], p[1], p[2], p[3]};
    }
};

inline DecodedPixels decodePixels(const std::vector<uint8_t>& bytes,
                                  Vec2 maxSize = Vec2(FLT_MAX, FLT_MAX))
{
    DecodedPixels result;
    result.pixels.reset(
        decodeImageFromMemory(result.size, bytes.data(), bytes.size(), maxSize, result.stride));
    return result;
}

} // namespace tesvara::test
