#include "platform/shim/image/PngReader.h"

#include <png.h>

namespace tesvara::shim {

namespace {

// Reads the header into `image`; the caller frees it with png_image_free.
bool beginRead(png_image& image, const uint8_t* data, size_t size)
{
    image = png_image();
    image.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_memory(&image, data, size) != 0;
}

// Decodes the image begun in `image` into rows of `stride` bytes, B, G, R, A
// premultiplied, and frees it.
bool finishRead(png_image& image, uint8_t* pixels, size_t stride)
{
    image.format = PNG_FORMAT_BGRA;
    // A truncated or damaged stream fails here; the library frees the image.
    const bool ok = png_image_finish_read(&image, nullptr, pixels, static_cast<png_int_32>(stride), nullptr) != 0;
    const size_t width = image.width;
    const size_t height = image.height;
    png_image_free(&image);
    if (!ok)
        return false;
    for (size_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + y * stride;
        for (size_t x = 0; x < width; ++x, p += 4) {
            if (p[3] != 255)
                storePremultiplied(p, p[2], p[1], p[0], p[3]);
        }
    }
    return true;
}

} // namespace

bool PngReader::readSize(const uint8_t* data, size_t size, int& width, int& height) const
{
    png_image image;
    const bool ok = beginRead(image, data, size);
    if (ok) {
        width = static_cast<int>(image.width);
        height = static_cast<int>(image.height);
    }
    png_image_free(&image);
    return ok;
}

bool PngReader::decode(const uint8_t* data, size_t size, int, int, DecodedImage& out) const
{
    png_image image;
    if (!beginRead(image, data, size) || !out.allocate(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    return finishRead(image, out.pixels.data(), static_cast<size_t>(out.width) * 4);
}

bool PngReader::decodeInto(const uint8_t* data, size_t size, uint8_t* target, size_t stride,
                           bool& supported) const
{
    supported = true;
    png_image image;
    if (!beginRead(image, data, size) || !imageSizeCapAllows(image.width, image.height)
        || stride < static_cast<size_t>(image.width) * 4) {
        png_image_free(&image);
        return false;
    }
    return finishRead(image, target, stride);
}

} // namespace tesvara::shim
