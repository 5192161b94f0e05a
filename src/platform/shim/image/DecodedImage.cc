/*
 * Keeps the process-wide limits on image size in two atomics and gives out pixel memory only
 * within them.
 */
#include "platform/shim/image/DecodedImage.h"

#include <atomic>

namespace tesvara::shim {

namespace {

std::atomic<int> capSide(16384);
std::atomic<int64_t> capPixels(64000000);

} // namespace

void setImageSizeCap(int maxSide, int64_t maxPixels)
{
    capSide.store(maxSide);
    capPixels.store(maxPixels);
}

bool imageSizeCapAllows(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return false;
    const int64_t side = capSide.load();
    if (width > side || height > side)
        return false;
    // Both sides are within an int by now, so the 64-bit product cannot overflow.
    return width * height <= capPixels.load();
}

int64_t imageSizeCapPixels()
{
    return capPixels.load();
}

// A refused size leaves the image as it was; an accepted one replaces all earlier pixels.
bool DecodedImage::allocate(int64_t newWidth, int64_t newHeight)
{
    if (!imageSizeCapAllows(newWidth, newHeight))
        return false;
    width = static_cast<int>(newWidth);
    height = static_cast<int>(newHeight);
    pixels.assign(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * 4, 0);
    return true;
}

} // namespace tesvara::shim
