#pragma once

// Frames to and from PNG files: snapshots of what the software back end drew
// and the golden pictures that tests compare them with.

#include "platform/shim/raster/FrameBuffer.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara::shim {

class FramePng {
public:
    // Writes the frame as an 8-bit RGB file: the picture the window shows,
    // which ignores alpha. False when the file cannot be written.
    static bool write(const std::string& path, const FrameBuffer& frame);

    // Reads any PNG as a frame, premultiplied, alpha 255 where the file has
    // none. Null for a file that is missing, not a PNG, damaged, or larger
    // than FrameBuffer::maxDimension on a side (checked before allocating).
    static boost::shared_ptr<FrameBuffer> read(const std::string& path);
};

} // namespace tesvara::shim
