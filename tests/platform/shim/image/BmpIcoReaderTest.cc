// test-labels: render-bitmaps
// Our own bitmap and icon readers, through the platform decoder.
#include "support/DecodedPixels.h"
#include "support/Fixtures.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Stores the low byte first, as bitmap and icon files do, and drops everything above 16 bits. The
// vector is not grown, so `at + 1` must already lie inside it.
void put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = value & 0xFF;
    bytes[at + 1] = (value >> 8) & 0xFF;
}

// Little-endian as well. Signed values arrive converted to unsigned, so a height of -2 is stored
// as FE FF FF FF, its two's complement.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (value >> (8 * i)) & 0xFF;
}

void append32(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    put32(bytes, bytes.size() - 4, value);
}

// A device-independent bitmap as stored: header (masks inside it from 52
// bytes on, after a 40-byte one), palette, then the rows as given.
struct Dib {
    // 12 selects the old core header with 16-bit sizes; any other value gets the 40-byte layout,
    // followed by zeros up to the given size.
    uint32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0; // as stored: negative top-down, doubled in icons
    uint16_t bitCount = 24;
    // 0 is plain pixels, 1 is run-length coding for 8 bits, and 3 means that masks say where each
    // channel lies.
    uint32_t compression = 0;
    // 0 stands for the full palette of the bit depth, for example 16 entries at 4 bits. A shorter
    // palette must state its count here, or the reader would take pixel bytes for colours.
    uint32_t coloursUsed = 0;
    // In the order red, green, blue and, where there is one, alpha.
    std::vector<uint32_t> masks;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> pixels;

    // Starts from a zeroed header, so fields that are not set, such as the image size and
    // resolution, read as 0. Palette and pixels are appended in that order, which file() relies on
    // to work out where the pixels begin.
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out(headerSize, 0);
        put32(out, 0, headerSize);
        if (headerSize == 12) {
            put16(out, 4, width);
            put16(out, 6, height);
            put16(out, 8, 1);
            put16(out, 10, bitCount);
        } else {
            put32(out, 4, width);
            put32(out, 8, height);
            put16(out, 12, 1);
            put16(out, 14, bitCount);
            put32(out, 16, compression);
            put32(out, 32, coloursUsed);
        }
        // Masks in a long header go to bytes 40, 44, 48 and 52 and do not make it longer, so a
        // fourth mask needs a header of at least 56 bytes. After a short header they are appended,
        // and this has to happen before the palette follows.
        for (size_t i = 0; i < masks.size(); ++i) {
            if (headerSize >= 52)
                put32(out, 40 + 4 * i, masks[i]);
            else
                append32(out, masks[i]);
        }
        out.insert(out.end(), palette.begin(), palette.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }

    // Puts the 14-byte file header in front: the signature, the file size at 2 and the offset of
    // the pixels at 10.
    std::vector<uint8_t> file() const
    {
        const std::vector<uint8_t> dib = bytes();
        std::vector<uint8_t> out(14, 0);
        out[0] = 'B';
        out[1] = 'M';
        put32(out, 2, static_cast<uint32_t>(14 + dib.size()));
        // The pixels come last, so their offset is the total less their size. For the 5-6-5 case
        // below, 14 + 40 + 12 bytes of masks + 8 of pixels - 8 gives 66.
        put32(out, 10, static_cast<uint32_t>(14 + dib.size() - pixels.size()));
        out.insert(out.end(), dib.begin(), dib.end());
        return out;
    }
};

// Rows in storage order, each padded to four bytes.
std::vector<uint8_t> rows(int width, int height, int bitsPerPixel,
                          const std::function<uint32_t(int x, int storedRow)>& value)
{
    // Rounds the bits of a row up to whole 32-bit units: nine 1-bit pixels give (9 + 31) / 32 * 4
    // = 4 bytes, and three 24-bit pixels give 12 instead of 9.
    const size_t stride = (width * bitsPerPixel + 31) / 32 * 4;
    std::vector<uint8_t> out(stride * height, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.data() + y * stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            if (bitsPerPixel < 8) {
                const int bit = x * bitsPerPixel;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 is shifted by 4 and
                // x = 1 by 0. The value must fit its bit count, or it would spill into its
                // neighbour, and the OR needs the row to start as zeros.
                row[bit / 8] |= v << (8 - bitsPerPixel - bit % 8);
            } else {
                // The low byte goes first, so a value written as 0xRRGGBB is stored as blue,
                // green, red.
                for (int b = 0; b < bitsPerPixel / 8; ++b)
                    row[x * bitsPerPixel / 8 + b] = (v >> (8 * b)) & 0xFF;
            }
        }
    }
    return out;
}

// Entries are stored blue, green, red. The fourth byte is a reserved zero and not the colour's
// alpha; core headers use entries of three bytes without it.
std::vector<uint8_t> palette(const std::vector<Rgba>& colours, int entrySize = 4)
{
    std::vector<uint8_t> out;
    for (const Rgba& c : colours) {
        out.insert(out.end(), {c.b, c.g, c.r});
        if (entrySize == 4)
            out.push_back(0);
    }
    return out;
}

const Bgra opaqueRed{0, 0, 255, 255}, opaqueGreen{0, 255, 0, 255}, opaqueBlue{255, 0, 0, 255};
const Bgra opaqueWhite{255, 255, 255, 255}, opaqueBlack{0, 0, 0, 255}, transparent{0, 0, 0, 0};

// Checks only as many pixels as are given, with row 0 at the top of the image. The width has to be
// checked separately.
void expectRow(const DecodedPixels& decoded, int y, const std::vector<Bgra>& expected)
{
    for (size_t x = 0; x < expected.size(); ++x)
        EXPECT_EQ(decoded.at(static_cast<int>(x), y), expected[x]) << "at " << x << "," << y;
}

// A file that cannot be opened yields no bytes, so the failure shows up as a decode that is not
// ok.
std::vector<uint8_t> fixture(const std::string& name)
{
    std::ifstream file(fixturePath(name), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
}

// One picture at two depths must decode alike. These files do not come from the Dib builder, so a
// mistake shared by the builder and the reader would show here.
TEST(BmpReader, FilesWrittenByAnotherEncoder)
{
    for (const char* name : {"images/rows-3x2-24bit.bmp", "images/rows-3x2-8bit.bmp"}) {
        SCOPED_TRACE(name);
        const DecodedPixels decoded = decodePixels(fixture(name));
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.size.x, 3.0f);
        EXPECT_EQ(decoded.size.y, 2.0f);
        expectRow(decoded, 0, {opaqueRed, opaqueGreen, opaqueBlue});
        expectRow(decoded, 1, {opaqueWhite, opaqueBlack, Bgra{32, 64, 128, 255}});
    }
}

TEST(BmpReader, PixelLayouts)
{
    struct Case {
        const char* name;
        Dib dib;
        std::vector<Bgra> topRow;
    };
    std::vector<Case> cases;
    {
        // Nine pixels cross a byte: 1 0 1 1 0 0 0 0 | 1
        Dib d;
        d.width = 9;
        d.height = 1;
        d.bitCount = 1;
        d.palette = palette({Rgba{0, 0, 0, 255}, Rgba{255, 255, 255, 255}});
        const int bits[9] = {1, 0, 1, 1, 0, 0, 0, 0, 1};
        // Gives the bytes B0 80 00 00: the ninth pixel is the top bit of the second byte, and the
        // rest is padding.
        d.pixels = rows(9, 1, 1, [&](int x, int) { return bits[x]; });
        cases.push_back({"1 bit", d, {opaqueWhite, opaqueBlack, opaqueWhite, opaqueWhite, opaqueBlack,
                                      opaqueBlack, opaqueBlack, opaqueBlack, opaqueWhite}});
    }
    {
        Dib d;
        d.width = 3;
        d.height = 1;
        d.bitCount = 4;
        // Three entries make a palette of 12 bytes where a full one would take 64. The pixel
        // values 2, 0 and 7 are then stored as 20 70.
        d.coloursUsed = 3;
        d.palette = palette({Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255}, Rgba{0, 0, 255, 255}});
        const int index[3] = {2, 0, 7}; // 7 lies past the palette: black
        d.pixels = rows(3, 1, 4, [&](int x, int) { return index[x]; });
        cases.push_back({"4 bit, short palette", d, {opaqueBlue, opaqueRed, opaqueBlack}});
    }
    {
        Dib d;
        d.headerSize = 12;
        d.width = 2;
        d.height = 1;
        d.bitCount = 8;
        std::vector<Rgba> colours(256);
        colours[5] = Rgba{0, 255, 0, 255};
        d.palette = palette(colours, 3);
        d.pixels = rows(2, 1, 8, [](int x, int) { return x == 0 ? 5 : 0; });
        cases.push_back({"core header, 3-byte palette", d, {opaqueGreen, opaqueBlack}});
    }
    {
        Dib d;
        d.width = 4;
        d.height = 1;
        d.bitCount = 16;
        // Without masks, 16-bit pixels have five bits for each channel and an unused top bit.
        // 0x4210 holds 16 in all three fields.
        const uint32_t v[4] = {0x7C00, 0x03E0, 0x001F, 0x4210};
        d.pixels = rows(4, 1, 16, [&](int x, int) { return v[x]; });
        // 16 of 31 is 131.6 of 255.
        cases.push_back({"16 bit 5-5-5", d, {opaqueRed, opaqueGreen, opaqueBlue, Bgra{132, 132, 132, 255}}});
    }
    {
        Dib d;
        d.width = 3;
        d.height = 1;
        d.bitCount = 16;
        d.compression = 3;
        // Green has six bits here, so 0x0400 shifted down by 5 is 32 of 63, not a value out of 31.
        d.masks = {0xF800, 0x07E0, 0x001F};
        const uint32_t v[3] = {0xF800, 0x07E0, 0x0400};
        d.pixels = rows(3, 1, 16, [&](int x, int) { return v[x]; });
        // 32 of 63 is 129.5 of 255.
        cases.push_back({"16 bit 5-6-5 fields", d, {opaqueRed, opaqueGreen, Bgra{0, 130, 0, 255}}});
    }
    {
        Dib d;
        d.width = 2;
        d.height = 1;
        d.bitCount = 32;
        // The second pixel carries 0x80 in its fourth byte. Without an alpha mask this must not
        // make it translucent.
        d.pixels = rows(2, 1, 32, [](int x, int) { return x ? 0x800000FFu : 0x00FF0000u; });
        cases.push_back({"plain 32 bit ignores the fourth byte", d, {opaqueRed, opaqueBlue}});
    }
    {
        Dib d;
        d.headerSize = 124;
        d.width = 2;
        d.height = 1;
        d.bitCount = 32;
        d.compression = 3;
        d.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        // Straight alpha 128 over (200, 100, 50), and a transparent pixel.
        d.pixels = rows(2, 1, 32, [](int x, int) { return x ? 0x00FFFFFFu : 0x80C86432u; });
        // The decoder returns premultiplied colours: 200 * 128 / 255 is 100, 100 gives 50 and 50
        // gives 25. The second pixel is white with alpha 0, so its colour must vanish too.
        cases.push_back({"version 5 with alpha", d, {Bgra{25, 50, 100, 128}, transparent}});
    }
    {
        Dib d;
        d.headerSize = 108;
        d.width = 2;
        d.height = 1;
        d.bitCount = 32;
        d.compression = 3;
        d.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        // No pixel has any alpha, so the channel is taken as unused and the image as opaque. In
        // the case before, one pixel with alpha 128 was enough for the zero of the other to count.
        d.pixels = rows(2, 1, 32, [](int x, int) { return x ? 0x0000FF00u : 0x00FF0000u; });
        cases.push_back({"alpha mask with every alpha zero is opaque", d, {opaqueRed, opaqueGreen}});
    }
    {
        Dib d;
        d.width = 1;
        d.height = -2;
        // With a negative height the first stored row is the top one, here blue. A reader that
        // flipped it would find the red row on top.
        d.pixels = rows(1, 2, 24, [](int, int y) { return y == 0 ? 0x0000FFu : 0xFF0000u; });
        cases.push_back({"top-down rows", d, {opaqueBlue}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPixels decoded = decodePixels(c.dib.file());
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.size.x, float(c.topRow.size()));
        expectRow(decoded, 0, c.topRow);
    }
}

TEST(BmpReader, UnsupportedOrShortDataFails)
{
    Dib rle;
    rle.width = 2;
    rle.height = 1;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.palette = palette(std::vector<Rgba>(256));
    // A well-formed stream, a run of two pixels of index 0 and then the end mark, so it is the
    // compression that is refused and not broken data.
    rle.pixels = {2, 0, 0, 1};
    EXPECT_FALSE(decodePixels(rle.file()).ok()) << "run-length";

    Dib big;
    big.width = 64;
    big.height = 64;
    // 64 pixels of 3 bytes make 192, which needs no padding, so 12096 bytes are present where
    // 12288 are required.
    big.pixels = std::vector<uint8_t>(64 * 3 * 63, 0); // one row short
    EXPECT_FALSE(decodePixels(big.file()).ok()) << "short pixel data";

    Dib fields;
    fields.width = 1;
    fields.height = 1;
    fields.bitCount = 32;
    fields.compression = 3;
    std::vector<uint8_t> file = fields.file(); // masks missing after the header
    file.resize(14 + 40 + 4);
    // Places the pixels directly after the header. Only 4 bytes follow it, too few for the three
    // masks that compression 3 calls for.
    put32(file, 10, 14 + 40);
    EXPECT_FALSE(decodePixels(file).ok()) << "bit fields without masks";
}

// An icon file holding the given images, in order.
std::vector<uint8_t> icon(const std::vector<std::pair<int, std::vector<uint8_t>>>& images,
                          uint16_t bitCount = 32)
{
    std::vector<uint8_t> out(6, 0);
    put16(out, 2, 1);
    put16(out, 4, static_cast<uint32_t>(images.size()));
    // The data begins after the 6-byte header and all the 16-byte entries: at 38 for two images.
    // The offsets hold only because the data is appended below in the order of the entries.
    size_t offset = 6 + 16 * images.size();
    for (const auto& [side, data] : images) {
        std::vector<uint8_t> entry(16, 0);
        // The side has a single byte in the entry, so 256 is written as 0.
        entry[0] = side == 256 ? 0 : side;
        entry[1] = entry[0];
        put16(entry, 4, 1);
        put16(entry, 6, bitCount);
        put32(entry, 8, static_cast<uint32_t>(data.size()));
        put32(entry, 12, static_cast<uint32_t>(offset));
        out.insert(out.end(), entry.begin(), entry.end());
        offset += data.size();
    }
    for (const auto& image : images)
        out.insert(out.end(), image.second.begin(), image.second.end());
    return out;
}

// A square icon bitmap with its mask (the mask bit set where `hole`).
std::vector<uint8_t> iconBitmap(int side, int bitCount, const std::vector<uint8_t>& palette,
                                const std::function<uint32_t(int x, int y)>& value,
                                const std::function<bool(int x, int y)>& hole)
{
    Dib d;
    d.width = side;
    // An icon's bitmap counts its colour rows and its mask rows together, so the stored height is
    // twice the visible one.
    d.height = side * 2;
    d.bitCount = bitCount;
    d.palette = palette;
    // Stored bottom-up: stored row r is image row side - 1 - r.
    d.pixels = rows(side, side, bitCount, [&](int x, int r) { return value(x, side - 1 - r); });
    // The mask follows the colour rows at one bit per pixel, also bottom-up and with each row
    // padded to four bytes, so even a side of 2 takes 8 bytes.
    const std::vector<uint8_t> mask =
        rows(side, side, 1, [&](int x, int r) { return hole(x, side - 1 - r) ? 1 : 0; });
    d.pixels.insert(d.pixels.end(), mask.begin(), mask.end());
    // Icons hold the bitmap without the 14-byte file header, hence bytes() and not file().
    return d.bytes();
}

TEST(IcoReader, AlphaIconIsPremultiplied)
{
    const std::vector<uint8_t> file = icon({{2, iconBitmap(2, 32, {}, [](int x, int y) {
        return (x + y == 0) ? 0x80C86432u : 0xFF0000FFu;
    }, [](int, int) { return false; })}});
    const DecodedPixels decoded = decodePixels(file);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.at(0, 0), (Bgra{25, 50, 100, 128}));
    EXPECT_EQ(decoded.at(1, 1), opaqueBlue);
}

// At 4 bits the palette needs all 16 entries, because iconBitmap leaves the colour count at 0. The
// masked pixel at 1,0 loses its green and becomes all zero, while 1,1 keeps the same colour.
TEST(IcoReader, MaskMakesPalettedPixelsTransparent)
{
    const std::vector<uint8_t> file =
        icon({{2, iconBitmap(2, 4, palette({Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255}, {}, {}, {}, {},
                                            {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}),
                             [](int x, int) { return x; },
                             [](int x, int y) { return x == 1 && y == 0; })}},
             4);
    const DecodedPixels decoded = decodePixels(file);
    ASSERT_TRUE(decoded.ok());
    expectRow(decoded, 0, {opaqueRed, transparent});
    expectRow(decoded, 1, {opaqueRed, opaqueGreen});
}

TEST(IcoReader, LargestImageIsChosenAlsoWhenStoredAsPng)
{
    const std::vector<uint8_t> small = iconBitmap(16, 32, {}, [](int, int) { return 0xFFFF0000u; },
                                                  [](int, int) { return false; });
    const std::vector<uint8_t> large = encodePng(32, 32, std::vector<Rgba>(32 * 32, Rgba{0, 255, 0, 255}));
    // Both orders are tried, so the choice has to follow the size and not the position in the
    // file.
    for (const auto& images : {std::vector<std::pair<int, std::vector<uint8_t>>>{{16, small}, {32, large}},
                               std::vector<std::pair<int, std::vector<uint8_t>>>{{32, large}, {16, small}}}) {
        const DecodedPixels decoded = decodePixels(icon(images));
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.size.x, 32.0f);
        EXPECT_EQ(decoded.at(31, 31), opaqueGreen);
    }
}

// The first entry claims a side of 64 and would win by size, so the good one is found only if the
// bad offset rules it out. The file fails as a whole once no usable entry is left.
TEST(IcoReader, EntriesOutsideTheFileAreSkipped)
{
    const std::vector<uint8_t> good = iconBitmap(2, 32, {}, [](int, int) { return 0xFF00FF00u; },
                                                 [](int, int) { return false; });
    std::vector<uint8_t> file = icon({{64, good}, {2, good}});
    put32(file, 6 + 12, 100000); // the first (larger) entry points past the end
    const DecodedPixels decoded = decodePixels(file);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.size.x, 2.0f);

    std::vector<uint8_t> none = icon({{2, good}});
    put32(none, 6 + 8, 100000); // its size runs past the end
    EXPECT_FALSE(decodePixels(none).ok());
}

TEST(IcoReader, TruncatedIconsFailCleanly)
{
    const std::vector<uint8_t> file =
        icon({{16, iconBitmap(16, 8, palette(std::vector<Rgba>(256, Rgba{1, 2, 3, 255})),
                              [](int x, int) { return x; }, [](int x, int) { return x < 3; })}},
             8);
    // Cuts the 1406-byte file at every length, from nothing to one byte short, so each header, the
    // palette, the pixels and the mask are all broken off somewhere. A cut file may fail or still
    // decode, but if it does decode, its width must be the full 16.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        const std::vector<uint8_t> truncated(file.begin(), file.begin() + cut);
        const DecodedPixels decoded = decodePixels(truncated);
        if (decoded.ok()) {
            EXPECT_EQ(decoded.size.x, 16.0f);
        }
    }
}

} // namespace
