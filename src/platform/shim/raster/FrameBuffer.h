#pragma once

// A frame in memory: rows of 0xAARRGGBB words, top row first. The layout is
// that of a 32-bit X image of the usual true-colour visuals, so a frame can be
// shown as it stands.

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace tesvara::shim {

class FrameBuffer {
public:
    // Larger than any monitor; keeps every byte offset inside 32 bits.
    static constexpr int maxDimension = 16384;

    // A frame of width × height transparent black pixels, or null when either
    // side is not in 1..maxDimension.
    static boost::shared_ptr<FrameBuffer> open(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes from one row to the next.
    int pitch() const { return width_ * 4; }

    uint32_t* pixels() { return pixels_.data(); }
    const uint32_t* pixels() const { return pixels_.data(); }
    uint32_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    uint32_t pixel(int x, int y) const { return row(y)[x]; }

    // Every pixel set to one colour.
    void fill(uint32_t argb);

private:
    FrameBuffer(int width, int height);

    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

} // namespace tesvara::shim
