#pragma once

// Encoders that make test images in memory with the same libraries the
// decoders use, so a test states its pixels exactly.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesvara::test {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Fills row y of an image with `components` bytes per pixel.
typedef std::function<void(int y, uint8_t* row)> RowWriter;

// components: 1 grey, 3 RGB, 4 CMYK stored inverted with the Adobe marker
// (255 is no ink), as print software writes it.
std::vector<uint8_t> encodeJpeg(int width, int height, int components, const RowWriter& rows,
                                int quality = 95, bool progressive = false);
// A solid RGB JPEG.
std::vector<uint8_t> encodeSolidJpeg(int width, int height, Rgba colour, int quality = 95);

// Straight (not premultiplied) RGBA, rows top to bottom.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<Rgba>& pixels);
std::vector<uint8_t> encodeWebpLossless(int width, int height, const std::vector<Rgba>& pixels);
// Eight bits per sample, with an associated or unassociated alpha sample.
std::vector<uint8_t> encodeTiff(int width, int height, const std::vector<Rgba>& pixels,
                                bool associatedAlpha);

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int transparentIndex = -1;
    std::vector<uint8_t> indices; // width × height, rows top to bottom
};
// The palette is padded to a power of two with black.
std::vector<uint8_t> encodeGif(int screenWidth, int screenHeight, std::vector<Rgba> palette,
                               const std::vector<GifFrame>& frames);

// A PNG with a valid header of the given size and a tiny, truncated image stream.
std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height);

// A file name under the test's temporary folder, unique in the process.
std::string temporaryPath(const std::string& suffix);

} // namespace tesvara::test
