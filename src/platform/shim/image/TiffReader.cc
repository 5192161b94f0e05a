/*
 * Decodes TIFF data held in memory by giving libtiff file callbacks that work on a byte buffer.
 * Both entry points put a MemoryFile on the stack, open it through openTiff and leave closing to
 * TiffCloser. Reading the size needs only two tags; decoding has the library write its pixels into
 * the output's own buffer and then reorders them in place.
 */
#include "platform/shim/image/TiffReader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace tesvara::shim {

namespace {

// A cursor over bytes the caller owns. A seek may leave position beyond size.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t position;
};

tmsize_t readFile(thandle_t handle, void* buffer, tmsize_t length)
{
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    // Testing the position first keeps the subtraction below from wrapping. With size 10 and
    // position 8, a request for 4 bytes copies 2, and the next read gives 0.
    if (length <= 0 || file->position >= file->size)
        return 0;
    const size_t count = std::min(static_cast<size_t>(length), file->size - file->position);
    std::memcpy(buffer, file->data + file->position, count);
    file->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeFile(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekFile(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->size;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    // Offsets past the end are allowed (reads there give nothing); wrapping is not.
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    file->position = static_cast<size_t>(base + offset);
    return file->position;
}

int closeFile(thandle_t)
{
    return 0;
}

toff_t fileSize(thandle_t handle)
{
    return static_cast<MemoryFile*>(handle)->size;
}

int mapFile(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapFile(thandle_t, void*, toff_t) {}

// Damaged files are reported by the result, not on the terminal.
int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    // Nonzero tells libtiff the message is dealt with, so its global handler is not called as
    // well.
    return 1;
}

struct TiffCloser {
    TIFF* tiff;
    ~TiffCloser()
    {
        if (tiff)
            TIFFClose(tiff);
    }
};

TIFF* openTiff(MemoryFile& file)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // No single allocation of the library may exceed what the cap allows
    // for the image itself.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options,
                                        static_cast<tmsize_t>(imageSizeCapPixels() * 4));
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    // "m": never map the file, all reads go through readFile.
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", &file, readFile, writeFile, seekFile,
                                   closeFile, fileSize, mapFile, unmapFile, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

bool readDimensions(TIFF* tiff, uint32_t& width, uint32_t& height)
{
    return TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 1 &&
           TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 1 && width > 0 && height > 0;
}

} // namespace

bool TiffReader::readSize(const uint8_t* data, size_t size, int& width, int& height) const
{
    MemoryFile file = {data, size, 0};
    // Declared after file, so it is destroyed first: TIFFClose still has a live MemoryFile behind
    // its handle.
    TiffCloser closer = {openTiff(file)};
    uint32_t w = 0;
    uint32_t h = 0;
    // The tags are unsigned 32-bit: a width of 3000000000 would not fit the int result, so it is
    // refused.
    if (!closer.tiff || !readDimensions(closer.tiff, w, h) || w > INT32_MAX || h > INT32_MAX)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool TiffReader::decode(const uint8_t* data, size_t size, int, int, DecodedImage& out) const
{
    MemoryFile file = {data, size, 0};
    TiffCloser closer = {openTiff(file)};
    uint32_t width = 0;
    uint32_t height = 0;
    char message[1024];
    // The order matters: the pixel buffer is allocated only once the dimensions are known and
    // libtiff says it can convert this layout to RGBA.
    if (!closer.tiff || !readDimensions(closer.tiff, width, height) ||
        !TIFFRGBAImageOK(closer.tiff, message) || !out.allocate(width, height))
        return false;
    uint32_t* raster = reinterpret_cast<uint32_t*>(out.pixels.data());
    // Top-left orientation makes the first raster row the top one, where libtiff's plain call
    // starts at the bottom. The final 1 stops at the first error, so damaged data fails the
    // decode.
    if (!TIFFReadRGBAImageOriented(closer.tiff, width, height, raster, ORIENTATION_TOPLEFT, 1))
        return false;
    // The library gives premultiplied R, G, B, A bytes; we keep B, G, R, A.
    uint8_t* p = out.pixels.data();
    // Swapping the outer colour bytes is enough: 10, 20, 30, 255 becomes 30, 20, 10, 255.
    for (size_t i = 0, count = out.pixels.size() / 4; i < count; ++i, p += 4)
        std::swap(p[0], p[2]);
    return true;
}

} // namespace tesvara::shim
