/*
 * Chooses the decoder for encoded data by comparing its first bytes with known signatures; file
 * names play no part. A match promises only the signature, so the reader may still reject the
 * rest.
 */
#include "platform/shim/image/ImageReader.h"

#include "platform/shim/image/BmpReader.h"
#include "platform/shim/image/GifReader.h"
#include "platform/shim/image/IcoReader.h"
#include "platform/shim/image/JpegReader.h"
#include "platform/shim/image/PngReader.h"
#include "platform/shim/image/TiffReader.h"
#include "platform/shim/image/WebpReader.h"

#include <cstring>

namespace tesvara::shim {

namespace {

bool startsWith(const uint8_t* data, size_t size, const char* magic, size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

} // namespace

const ImageReader* ImageReader::find(const uint8_t* data, size_t size)
{
    // One shared instance per format, created on the first call. Callers may keep the returned
    // pointer and must not delete it.
    static const JpegReader jpeg;
    static const PngReader png;
    static const GifReader gif;
    static const TiffReader tiff;
    static const WebpReader webp;
    static const BmpReader bmp;
    static const IcoReader ico;

    if (!data)
        return nullptr;
    if (startsWith(data, size, "\xFF\xD8\xFF", 3))
        return &jpeg;
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return &png;
    if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6))
        return &gif;
    // Lengths are passed explicitly because these signatures contain zero bytes, at which a string
    // function would stop.
    if (startsWith(data, size, "II*\0", 4) || startsWith(data, size, "MM\0*", 4))
        return &tiff;
    // RIFF is a container for several formats, so the type at bytes 8 to 11 must match too.
    if (size >= 12 && startsWith(data, size, "RIFF", 4) && std::memcmp(data + 8, "WEBP", 4) == 0)
        return &webp;
    if (startsWith(data, size, "BM", 2))
        return &bmp;
    if (startsWith(data, size, "\0\0\1\0", 4) || startsWith(data, size, "\0\0\2\0", 4))
        return &ico;
    return nullptr;
}

} // namespace tesvara::shim
