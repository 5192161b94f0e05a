/*
 * Encodes test pictures with the image libraries and returns the file bytes. JPEG, PNG and WebP go
 * straight to memory, GIF reaches a vector through a write callback, and TIFF passes through a
 * temporary file. pngHeaderOnly builds its chunks by hand instead, to get a file whose header
 * promises more than its data holds. Pixel vectors must hold width × height entries, row after row
 * from the top, and Rgba must stay four packed bytes because the libraries read it as raw memory.
 */
#include "support/TestImages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <gtest/gtest.h>

namespace tesvara::test {

std::vector<uint8_t> encodeJpeg(int width, int height, int components, const RowWriter& rows,
                                int quality, bool progressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard handler ends the process on a fatal libjpeg error, so no failure is returned
    // from here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates and grows the memory itself. The pointer and
    // size are final only after jpeg_finish_compress, and the caller must free the buffer.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    // Must be set before jpeg_set_defaults, which derives the file's colour space from it. For
    // CMYK that also turns on the Adobe marker; the values are stored as the row writer gives
    // them, not inverted here.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * components);
    while (info.next_scanline < info.image_height) {
        rows(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

std::vector<uint8_t> encodeSolidJpeg(int width, int height, Rgba colour, int quality)
{
    return encodeJpeg(width, height, 3, [&](int, uint8_t* row) {
        for (int x = 0; x < width; ++x) {
            row[x * 3] = colour.r;
            row[x * 3 + 1] = colour.g;
            row[x * 3 + 2] = colour.b;
        }
    }, quality);
}

std::vector<uint8_t> encodePng(int width, int height, const std::vector<Rgba>& pixels)
{
    png_image image;
    // libpng requires the fields not set below, its private pointer among them, to be zero.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call only measures the encoded size and the second writes. A row stride of 0 means
    // rows packed without gaps.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("png size");
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("png write");
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> encodeWebpLossless(int width, int height, const std::vector<Rgba>& pixels)
{
    uint8_t* output = nullptr;
    // The stride is in bytes. A failed encode reports size 0, which gives an empty vector. The
    // library's default settings may change the colour of fully transparent pixels.
    const size_t size = WebPEncodeLosslessRGBA(reinterpret_cast<const uint8_t*>(pixels.data()),
                                               width, height, width * 4, &output);
    std::vector<uint8_t> bytes(output, output + size);
    WebPFree(output);
    return bytes;
}

std::vector<uint8_t> encodeTiff(int width, int height, const std::vector<Rgba>& pixels,
                                bool associatedAlpha)
{
    const std::string path = temporaryPath(".tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        throw std::runtime_error("tiff open");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    // This only labels the alpha sample; the pixels are written as given, so for associated alpha
    // the caller must pass colours already multiplied.
    const uint16_t extra = associatedAlpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    for (int y = 0; y < height; ++y) {
        // TIFFWriteScanline takes a writable buffer, so each row is copied out of the constant
        // input.
        std::vector<Rgba> row(pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    // Closing writes the last data and the directory, so the file can be read back only after
    // this.
    TIFFClose(tiff);
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

namespace {

// UserData is the vector handed to EGifOpen. Returning less than length would count as a failed
// write.
int writeGif(GifFileType* gif, const GifByteType* data, int length)
{
    std::vector<uint8_t>* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

void appendU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    // PNG numbers are big-endian: 300 becomes 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void appendChunk(std::vector<uint8_t>& bytes, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, while the checksum covers the type and the data but not
    // the length.
    appendU32(bytes, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    appendU32(bytes, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

} // namespace

std::vector<uint8_t> encodeGif(int screenWidth, int screenHeight, std::vector<Rgba> palette,
                               const std::vector<GifFrame>& frames)
{
    // A GIF colour table has a power of two entries, at least 2, and GifMakeMapObject refuses
    // other counts. Five colours grow to 8.
    size_t colours = 2;
    while (colours < palette.size())
        colours *= 2;
    palette.resize(colours);
    std::vector<GifColorType> entries;
    for (const Rgba& colour : palette)
        entries.push_back(GifColorType{colour.r, colour.g, colour.b});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours), entries.data());

    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, writeGif, &error);
    // Selects GIF89a, which the transparency extension needs. It must come before the screen
    // descriptor, which writes the version.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map);
    for (const GifFrame& frame : frames) {
        if (frame.transparentIndex >= 0) {
            // The 1 marks the transparent index as valid and the two zeros are the delay. The
            // block applies to the image that follows, so it goes out before the descriptor.
            const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(frame.transparentIndex)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                         nullptr);
        std::vector<int> order;
        if (frame.interlaced) {
            // giflib writes lines in the order given, so interlacing is done here. Ten rows go out
            // as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            const int starts[4] = {0, 4, 2, 1};
            const int steps[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < frame.height; y += steps[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                order.push_back(y);
        }
        for (int y : order) {
            std::vector<GifPixelType> line(frame.indices.begin() + y * frame.width,
                                           frame.indices.begin() + (y + 1) * frame.width);
            EGifPutLine(gif, line.data(), frame.width);
        }
    }
    EGifCloseFile(gif, &error);
    // giflib made its own copy of the map for the screen, so this one is still ours to free.
    GifFreeMapObject(map);
    return bytes;
}

std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    appendU32(header, width);
    appendU32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    appendChunk(bytes, "IHDR", header);
    // A few compressed zero bytes: far less than the rows need.
    std::vector<uint8_t> zeros(64, 0);
    std::vector<uint8_t> compressed(128);
    // Holds the buffer's capacity going in and the bytes used coming out. The 64 zeros fall short
    // only if height × (1 + 4 × width) is larger: 4 × 4 needs 68 bytes, 3 × 3 just 39.
    uLongf length = static_cast<uLongf>(compressed.size());
    compress(compressed.data(), &length, zeros.data(), static_cast<uLong>(zeros.size()));
    compressed.resize(length);
    appendChunk(bytes, "IDAT", compressed);
    appendChunk(bytes, "IEND", {});
    return bytes;
}

std::string temporaryPath(const std::string& suffix)
{
    // The process id separates programs running side by side and the counter separates calls. The
    // counter has no lock, so calls must not overlap. Only a name is made, not the file.
    static int counter = 0;
    return ::testing::TempDir() + "tesvara-" + std::to_string(::getpid()) + "-" +
           std::to_string(++counter) + suffix;
}

} // namespace tesvara::test
