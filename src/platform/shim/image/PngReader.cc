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
    image.format = PNG_FORMAT_BGRA;
    // A truncated or damaged stream fails here; the library frees the image.
    const bool ok = png_image_finish_read(&image, nullptr, out.pixels.data(),
                                          static_cast<png_int_32>(out.width) * 4,
                                          nullptr) != 0;
    png_image_free(&image);
    if (!ok)
        return false;
    uint8_t* p = out.pixels.data();
    for (size_t i = 0, count = out.pixels.size() / 4; i < count; ++i, p += 4) {
        if (p[3] != 255)
            storePremultiplied(p, p[2], p[1], p[0], p[3]);
    }
    return true;
}

} // namespace tesvara::shim
