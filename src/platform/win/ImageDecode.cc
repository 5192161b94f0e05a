/*
 * Decodes an image from memory or from a file into a newly allocated 32-bit pixel buffer, shrunk
 * to fit a maximum size. Both decoders open a shim::Image and pass it to scaleImageToFit, which
 * chooses the size, allocates and draws. A failure at any step gives null with the outputs still
 * at their reset values. On success the caller owns the buffer, which comes from calloc and so
 * must go back through free.
 */
#include "platform/win/ImageDecode.h"

#include "core/utils/TextUtils.h"
#include "platform/shim/image/DecodedImage.h"
#include "platform/shim/image/Image.h"
#include "platform/shim/image/PictureLog.h"
#include "render/SoftwareRendering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace tesvara {

uint32_t* decodeImageFromMemory(Vec2& outSize, const uint8_t* bytes, size_t byteCount,
                                const Vec2& maxSize, int& outWidth)
{
    outSize = Vec2();
    outWidth = 0;
    if (!bytes || byteCount == 0)
        return nullptr;
    const std::unique_ptr<shim::Image> image = shim::Image::fromMemory(bytes, byteCount);
    if (!image)
        return nullptr;
    return scaleImageToFit(*image, maxSize, outSize, outWidth);
}

uint32_t* decodeImageFromFile(Vec2& outSize, const std::wstring& path, const Vec2& maxSize,
                              int& outWidth)
{
    outSize = Vec2();
    outWidth = 0;
    const std::unique_ptr<shim::Image> image = shim::Image::fromFile(toUtf8(path));
    if (!image)
        return nullptr;
    return scaleImageToFit(*image, maxSize, outSize, outWidth);
}

void notePictureFailure(const std::wstring& url, const std::wstring& cause)
{
    shim::PictureLog::noteFailure(toUtf8(url), toUtf8(cause));
}

uint32_t* scaleImageToFit(const shim::Image& image, const Vec2& maxSize, Vec2& outSize,
                          int& outWidth)
{
    outSize = Vec2();
    outWidth = 0;
    const float width = static_cast<float>(image.width());
    const float height = static_cast<float>(image.height());
    if (!(width > 0.0f) || !(height > 0.0f))
        return nullptr;
    // One factor for both sides keeps the proportions, and the limit of 1 means that a small image
    // is not enlarged. For 400x200 within 100x100 the factors are 0.25 and 0.5, so 0.25 wins and
    // the result is 100x50.
    const float scale = std::min(std::min(maxSize.x / width, maxSize.y / height), 1.0f);
    // std::round rounds halves away from zero.
    const float contentWidth = std::round(width * scale);
    const float contentHeight = std::round(height * scale);
    // A thin image can round away to nothing: 1000x2 within 100x100 has scale 0.1 and height 0.2,
    // which rounds to 0. The negated tests also turn away NaN.
    if (!(contentWidth >= 1.0f) || !(contentHeight >= 1.0f))
        return nullptr;
    const int64_t cw = static_cast<int64_t>(contentWidth);
    const int64_t ch = static_cast<int64_t>(contentHeight);
    int64_t bufferWidth = cw;
    int64_t bufferHeight = ch;
    if (isSoftwareRendering()) {
        bufferWidth = nextPowerOfTwo(cw);
        bufferHeight = nextPowerOfTwo(ch);
    }
    // The buffer is pixel memory too: its size is capped before it exists.
    if (!shim::imageSizeCapAllows(bufferWidth, bufferHeight))
        return nullptr;
    // Zeroed memory matters when the buffer is larger than the content, since the draw call is
    // given only the content's size.
    uint32_t* buffer = static_cast<uint32_t*>(
        std::calloc(static_cast<size_t>(bufferWidth) * static_cast<size_t>(bufferHeight), 4));
    if (!buffer)
        return nullptr;
    // An image whose pixels do not decode is a failure, not a transparent
    // picture of the right size.
    if (!image.draw(buffer, static_cast<int>(bufferWidth), static_cast<int>(cw),
                    static_cast<int>(ch))) {
        std::free(buffer);
        return nullptr;
    }
    // outSize is the content's size while outWidth is the buffer's row length in pixels; they can
    // differ under software rendering, so rows must be stepped by outWidth.
    outSize = Vec2(contentWidth, contentHeight);
    outWidth = static_cast<int>(bufferWidth);
    return buffer;
}

} // namespace tesvara
