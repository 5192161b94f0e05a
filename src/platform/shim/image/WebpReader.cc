/*
 * Reads WebP headers and decodes still images with libwebp, which writes straight into the
 * caller's DecodedImage. The header is examined first, because its width and height set the size
 * of the buffer the decoder is then given.
 */
#include "platform/shim/image/WebpReader.h"

#include <webp/decode.h>

namespace tesvara::shim {

bool WebpReader::readSize(const uint8_t* data, size_t size, int& width, int& height) const
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK)
        return false;
    width = features.width;
    height = features.height;
    return true;
}

bool WebpReader::decode(const uint8_t* data, size_t size, int, int, DecodedImage& out) const
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK ||
        config.input.has_animation ||
        !out.allocate(config.input.width, config.input.height))
        return false;
    // Premultiplied B, G, R, A straight into our buffer.
    config.output.colorspace = MODE_bgrA;
    // With external memory the library does not own the pixels, so WebPFreeDecBuffer below leaves
    // them in place for out.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.pixels.data();
    config.output.u.RGBA.stride = out.width * 4;
    config.output.u.RGBA.size = out.pixels.size();
    const bool ok = WebPDecode(data, size, &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    return ok;
}

} // namespace tesvara::shim
