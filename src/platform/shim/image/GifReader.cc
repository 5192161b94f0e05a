/*
 * Decodes the first frame of a GIF from memory through giflib and paints it onto a transparent
 * canvas. Both public methods go through openFirstFrame, which opens the stream and reads records
 * until an image descriptor fills gif->Image; canvasSize and the row decoding depend on that
 * having happened. giflib pulls its bytes through readInput, which advances the shared
 * MemoryInput. Later frames are not read.
 */
#include "platform/shim/image/GifReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tesvara::shim {

namespace {

struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int readInput(GifFileType* gif, GifByteType* buffer, int length)
{
    MemoryInput* input = static_cast<MemoryInput*>(gif->UserData);
    // The position never passes the size, so the subtraction cannot wrap. At the end of the data
    // the count is short or 0, which tells giflib the input ran out.
    const size_t count = std::min(static_cast<size_t>(length), input->size - input->position);
    std::memcpy(buffer, input->data + input->position, count);
    input->position += count;
    return static_cast<int>(count);
}

// Closes the stream on every way out of the readers, including when opening failed and gif is
// still null.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser()
    {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
};

// Reads records up to the first image descriptor, remembering the
// transparent colour of a graphic control extension met on the way.
bool findFirstFrame(GifFileType* gif, int& transparentIndex)
{
    transparentIndex = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type == TERMINATE_RECORD_TYPE)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return false;
            // block[0] is the length of the block, checked before bytes 1 to 4 are used. Bit 0 of
            // the flags says whether the index counts; if it is clear, an index from an earlier
            // extension is dropped.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparentIndex = (block[1] & 1) ? block[4] : -1;
            // All sub-blocks must be consumed up to the null one, or the next record type would be
            // read from the middle of the extension.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return false;
            }
        }
    }
}

// The canvas is the logical screen; a file that gives no screen size uses
// the extent of its first frame.
void canvasSize(const GifFileType* gif, int& width, int& height)
{
    width = gif->SWidth;
    height = gif->SHeight;
    if (width <= 0 || height <= 0) {
        width = gif->Image.Left + gif->Image.Width;
        height = gif->Image.Top + gif->Image.Height;
    }
}

bool openFirstFrame(MemoryInput& input, GifCloser& closer, int& transparentIndex)
{
    int error = 0;
    // giflib keeps the pointer to input, so input must outlive closer. The callers declare it
    // first, so it is destroyed last.
    closer.gif = DGifOpen(&input, readInput, &error);
    return closer.gif && findFirstFrame(closer.gif, transparentIndex);
}

} // namespace

bool GifReader::readSize(const uint8_t* data, size_t size, int& width, int& height) const
{
    MemoryInput input = {data, size, 0};
    GifCloser closer = {nullptr};
    int transparentIndex = -1;
    if (!openFirstFrame(input, closer, transparentIndex))
        return false;
    canvasSize(closer.gif, width, height);
    return true;
}

bool GifReader::decode(const uint8_t* data, size_t size, int, int, DecodedImage& out) const
{
    MemoryInput input = {data, size, 0};
    GifCloser closer = {nullptr};
    int transparentIndex = -1;
    if (!openFirstFrame(input, closer, transparentIndex))
        return false;
    GifFileType* gif = closer.gif;
    const GifImageDesc& frame = gif->Image;
    // A frame's own colour table takes precedence over the global one.
    const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    int width = 0;
    int height = 0;
    canvasSize(gif, width, height);
    // The frame may be larger than the canvas, so its size is checked on its own as well as by
    // allocate.
    if (!colors || frame.Width <= 0 || frame.Height <= 0 ||
        !imageSizeCapAllows(frame.Width, frame.Height) || !out.allocate(width, height))
        return false;

    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    // Interlaced rows arrive in four passes. With 10 rows the order is 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9.
    static const int interlaceStart[4] = {0, 4, 2, 1};
    static const int interlaceStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? interlaceStart[pass] : 0;
        const int step = frame.Interlace ? interlaceStep[pass] : 1;
        for (int y = start; y < frame.Height; y += step) {
            // Rows are decoded even when they fall outside the canvas, because the stream can only
            // be read in sequence.
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                return false;
            const int canvasY = frame.Top + y;
            if (canvasY < 0 || canvasY >= height)
                continue;
            uint8_t* row = out.row(canvasY);
            for (int x = 0; x < frame.Width; ++x) {
                const int canvasX = frame.Left + x;
                const int index = line[x];
                // Skipped pixels keep the zeros from allocate and so stay transparent.
                if (canvasX < 0 || canvasX >= width || index == transparentIndex ||
                    index >= colors->ColorCount)
                    continue;
                const GifColorType& colour = colors->Colors[index];
                uint8_t* pixel = row + canvasX * 4;
                pixel[0] = colour.Blue;
                pixel[1] = colour.Green;
                pixel[2] = colour.Red;
                pixel[3] = 255;
            }
        }
    }
    return true;
}

} // namespace tesvara::shim
