/*
 * Converts between frames and PNG files through libpng's simplified png_image interface. Writing
 * packs the colour bytes of each word into a temporary RGB buffer; reading lets libpng fill the
 * frame's own memory and then premultiplies it in place.
 */
#include "platform/shim/raster/FramePng.h"

#include "platform/shim/raster/ArgbColor.h"

#include <png.h>

#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "frames are read as B, G, R, A bytes into 0xAARRGGBB words");

namespace tesvara::shim {

bool FramePng::write(const std::string& path, const FrameBuffer& frame)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(frame.width()) * frame.height() * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < frame.height(); ++y) {
        const uint32_t* row = frame.row(y);
        for (int x = 0; x < frame.width(); ++x) {
            *out++ = static_cast<uint8_t>(argbRed(row[x]));
            *out++ = static_cast<uint8_t>(argbGreen(row[x]));
            *out++ = static_cast<uint8_t>(argbBlue(row[x]));
        }
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width());
    image.height = static_cast<png_uint_32>(frame.height());
    image.format = PNG_FORMAT_RGB;
    bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

boost::shared_ptr<FrameBuffer> FramePng::read(const std::string& path)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return boost::shared_ptr<FrameBuffer>();
    boost::shared_ptr<FrameBuffer> frame;
    // Compared while still unsigned, so a width beyond the int range cannot turn negative in the
    // cast. A side of zero is left for open to refuse.
    if (image.width <= FrameBuffer::maxDimension && image.height <= FrameBuffer::maxDimension)
        frame = FrameBuffer::open(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!frame) {
        png_image_free(&image);
        return frame;
    }
    // Bytes B, G, R, A: one 0xAARRGGBB word per pixel on this machine.
    image.format = PNG_FORMAT_BGRA;
    // libpng counts the stride in components, which are single bytes in this format, so the pitch
    // fits as it is.
    if (!png_image_finish_read(&image, nullptr, frame->pixels(), frame->pitch(), nullptr)) {
        png_image_free(&image);
        return boost::shared_ptr<FrameBuffer>();
    }
    uint32_t* pixels = frame->pixels();
    const size_t count = static_cast<size_t>(frame->width()) * frame->height();
    for (size_t i = 0; i < count; ++i) {
        uint32_t a = argbAlpha(pixels[i]);
        // Opaque pixels need no scaling. For the others the mask drops the alpha byte that
        // scaleArgb returns, and the file's own alpha is put back.
        if (a != 255)
            pixels[i] = (scaleArgb(pixels[i], a) & 0x00FFFFFF) | a << 24;
    }
    return frame;
}

} // namespace tesvara::shim
