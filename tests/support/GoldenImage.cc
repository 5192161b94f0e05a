/*
 * Checks a rendered frame against a stored PNG, or replaces that PNG when the update variable is
 * set. The exact comparison is the tolerant one with both limits at zero. A missing golden,
 * unequal sizes and too many differing pixels each fail with a message, after the frame has been
 * written out for inspection.
 */
#include "support/GoldenImage.h"

#include "platform/shim/raster/FramePng.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <cstdlib>

namespace tesvara::test {

namespace {

// The largest difference of the red, green and blue bytes.
int channelDifference(uint32_t a, uint32_t b)
{
    // Stopping at shift 24 leaves alpha out. For 0xFF102030 and 0x80102533 the differences are
    // blue 3, green 5 and red 0, so the result is 5.
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int channelA = static_cast<int>((a >> shift) & 0xFF);
        const int channelB = static_cast<int>((b >> shift) & 0xFF);
        largest = std::max(largest, std::abs(channelA - channelB));
    }
    return largest;
}

} // namespace

::testing::AssertionResult matchesGolden(const shim::FrameBuffer& frame, const std::string& name)
{
    return matchesGoldenWithin(frame, name, 0, 0);
}

::testing::AssertionResult matchesGoldenWithin(const shim::FrameBuffer& frame, const std::string& name,
                                               int channelTolerance, int maxDifferentPixels)
{
    const std::string path = fixturePath(name);
    // Only the variable's presence counts, so even "0" turns updating on. This comes before the
    // read so that a golden that does not exist yet can be created.
    if (std::getenv("TESVARA_UPDATE_GOLDENS")) {
        if (!shim::FramePng::write(path, frame))
            return ::testing::AssertionFailure() << "cannot write golden " << path;
        return ::testing::AssertionSuccess() << "golden written";
    }

    // Flattening the slashes avoids needing a subfolder: "raster/a.png" becomes
    // "raster_a.png.actual.png".
    std::string actual = name;
    std::replace(actual.begin(), actual.end(), '/', '_');
    actual += ".actual.png";

    boost::shared_ptr<shim::FrameBuffer> golden = shim::FramePng::read(path);
    if (!golden) {
        shim::FramePng::write(actual, frame);
        return ::testing::AssertionFailure() << "no readable golden " << path
                                             << " (frame written to " << actual << ")";
    }
    // The loop below uses the frame's coordinates on both images, so the sizes must agree first.
    if (golden->width() != frame.width() || golden->height() != frame.height()) {
        shim::FramePng::write(actual, frame);
        return ::testing::AssertionFailure()
               << "frame is " << frame.width() << "x" << frame.height() << ", golden "
               << golden->width() << "x" << golden->height() << " (frame written to " << actual << ")";
    }
    int differences = 0, largest = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const int difference = channelDifference(frame.pixel(x, y), golden->pixel(x, y));
            largest = std::max(largest, difference);
            // The count rises only for pixels beyond the tolerance, and the position is kept only
            // for the first, in row order. The largest difference also covers pixels within
            // tolerance.
            if (difference > channelTolerance && differences++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    // With a limit of 3, three differing pixels pass and four fail. For a limit of zero or more,
    // failing means that firstX and firstY were set.
    if (differences <= maxDifferentPixels)
        return ::testing::AssertionSuccess();
    shim::FramePng::write(actual, frame);
    return ::testing::AssertionFailure()
           << differences << " pixels differ from " << path << " by more than " << channelTolerance
           << " (largest difference " << largest << "), first at (" << firstX << ", " << firstY
           << "): " << std::hex << (frame.pixel(firstX, firstY) & 0xFFFFFF) << " instead of "
           << (golden->pixel(firstX, firstY) & 0xFFFFFF) << std::dec << " (frame written to "
           << actual << ")";
}

} // namespace tesvara::test
