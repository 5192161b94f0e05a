#include "platform/shim/image/JpegReader.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace tesvara::shim {

namespace {

// A progressive file with more scans than this is hostile: every scan
// passes over the whole coefficient buffer again.
const int maxProgressiveScans = 500;

struct ErrorManager {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void errorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings (a truncated file, corrupt entropy data) are not printed: the
// decoder recovers and the image comes out partly filled.
void outputMessage(j_common_ptr) {}

void limitScans(j_common_ptr info)
{
    j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > maxProgressiveScans)
        errorExit(info);
}

void setUp(jpeg_decompress_struct& info, ErrorManager& errors, jpeg_progress_mgr& progress)
{
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = errorExit;
    errors.manager.output_message = outputMessage;
    jpeg_create_decompress(&info);
    progress.progress_monitor = limitScans;
    info.progress = &progress;
    // Multi-scan files keep all coefficients; beyond this libjpeg fails
    // instead of reserving more.
    info.mem->max_memory_to_use = static_cast<long>(imageSizeCapPixels() * 8);
}

void cmykToBgra(uint8_t* pixels, size_t count, bool inverted)
{
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + i * 4;
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Stored inverted: 255 is no ink.
        p[0] = static_cast<uint8_t>((y * k + 127) / 255);
        p[1] = static_cast<uint8_t>((m * k + 127) / 255);
        p[2] = static_cast<uint8_t>((c * k + 127) / 255);
        p[3] = 255;
    }
}

// Only plain C data lives in this frame, since errors leave it by longjmp.
bool decodeJpeg(const uint8_t* data, size_t size, int minWidth, int minHeight,
                DecodedImage* out, int* headerWidth, int* headerHeight)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    setUp(info, errors, progress);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    *headerWidth = static_cast<int>(info.image_width);
    *headerHeight = static_cast<int>(info.image_height);
    if (!out) {
        jpeg_destroy_decompress(&info);
        return true;
    }

    // Progressive files keep coefficients for the whole image, whatever
    // the output scale.
    if (info.progressive_mode && !imageSizeCapAllows(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    for (int eighths = 1; eighths <= 8; ++eighths) {
        info.scale_num = eighths;
        info.scale_denom = 8;
        jpeg_calc_output_dimensions(&info);
        if (static_cast<int>(info.output_width) >= minWidth &&
            static_cast<int>(info.output_height) >= minHeight)
            break;
    }
    if (!out->allocate(info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (cmyk)
        cmykToBgra(out->pixels.data(), out->pixels.size() / 4, info.saw_Adobe_marker);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

bool JpegReader::readSize(const uint8_t* data, size_t size, int& width, int& height) const
{
    return decodeJpeg(data, size, 0, 0, nullptr, &width, &height);
}

bool JpegReader::decode(const uint8_t* data, size_t size, int minWidth, int minHeight,
                        DecodedImage& out) const
{
    int width = 0;
    int height = 0;
    return decodeJpeg(data, size, minWidth, minHeight, &out, &width, &height);
}

} // namespace tesvara::shim
