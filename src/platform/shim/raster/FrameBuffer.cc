/*
 * Creates frames of a checked size and fills them with one colour.
 */
#include "platform/shim/raster/FrameBuffer.h"

#include <algorithm>

namespace tesvara::shim {

boost::shared_ptr<FrameBuffer> FrameBuffer::open(int width, int height)
{
    if (width < 1 || height < 1 || width > maxDimension || height > maxDimension)
        return boost::shared_ptr<FrameBuffer>();
    // The constructor is private, which rules out boost::make_shared here.
    return boost::shared_ptr<FrameBuffer>(new FrameBuffer(width, height));
}

// The cast makes the product a size_t, not an int.
FrameBuffer::FrameBuffer(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0u)
{
}

void FrameBuffer::fill(uint32_t argb)
{
    std::fill(pixels_.begin(), pixels_.end(), argb);
}

} // namespace tesvara::shim
