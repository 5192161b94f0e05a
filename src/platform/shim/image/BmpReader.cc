/*
 * Turns uncompressed or bit-field Windows bitmaps into B, G, R, A pixels, both from whole files
 * and from the form without a file header that icons hold. Each entry point has parseHeader fill a
 * Dib, which checks the header against the input length and settles channels, palette and stride.
 * The decoding ones then find where the pixels start, from the file header or from the end of an
 * icon's palette, and hand the Dib to convert. convert relies on the positive sizes and known bit
 * counts that parseHeader ensures, so it must not be given a Dib that failed to parse.
 */
#include "platform/shim/image/BmpReader.h"

#include "platform/shim/image/LittleEndian.h"

#include <cstdint>

namespace tesvara::shim {

namespace {

const size_t fileHeaderSize = 14;
const size_t coreHeaderSize = 12;
const size_t infoHeaderSize = 40;

enum Compression : uint32_t { plainRgb = 0, bitFields = 3, alphaBitFields = 6 };

// One colour channel of a packed pixel, widened or narrowed to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        // An absent channel must return here: with a zero mask the loop below would never find a
        // set bit.
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        // The largest value the channel can hold, used as the divisor in extract. Mask 0x7C00
        // gives shift 10 and maximum 31.
        maximum = mask >> shift;
    }

    unsigned extract(uint32_t pixel) const
    {
        if (!mask)
            return 0;
        // 64 bits wide because a mask may cover up to 32 bits, and the value times 255 would then
        // overflow 32.
        const uint64_t value = (pixel & mask) >> shift;
        // Adding half the divisor rounds to nearest. A 5-bit value of 16 becomes (16 * 255 + 15) /
        // 31 = 132, and 31 becomes exactly 255.
        return static_cast<unsigned>((value * 255 + maximum / 2) / maximum);
    }
};

struct Dib {
    // 64 bits hold the negated lowest 32-bit height and keep width times bit count from
    // overflowing.
    int64_t width = 0;
    int64_t height = 0;
    bool topDown = false;
    unsigned bitCount = 0;
    Channel red, green, blue, alpha;
    size_t paletteOffset = 0;
    size_t paletteEntrySize = 4;
    size_t paletteCount = 0; // entries needed by the bit count
    size_t stride = 0;
};

// Parses the header at `offset`. For icons the height is halved (it counts
// the mask) and plain 32-bit pixels carry alpha.
bool parseHeader(const uint8_t* data, size_t size, size_t offset, bool icon, Dib& dib)
{
    if (offset > size || size - offset < 4)
        return false;
    const uint8_t* header = data + offset;
    const uint32_t headerSize = readLittle32(header);
    if (headerSize != coreHeaderSize && headerSize < infoHeaderSize)
        return false;
    // From here on the fixed header fields can be read without further length checks.
    if (headerSize > size - offset)
        return false;

    uint32_t compression = plainRgb;
    uint32_t coloursUsed = 0;
    size_t masksAfterHeader = 0;
    // The core header has 16-bit unsigned sizes, 3-byte palette entries and no compression or
    // colour count, so the defaults above stand for it.
    if (headerSize == coreHeaderSize) {
        dib.width = readLittle16(header + 4);
        dib.height = readLittle16(header + 6);
        dib.bitCount = readLittle16(header + 10);
        dib.paletteEntrySize = 3;
    } else {
        dib.width = static_cast<int32_t>(readLittle32(header + 4));
        dib.height = static_cast<int32_t>(readLittle32(header + 8));
        dib.bitCount = readLittle16(header + 14);
        compression = readLittle32(header + 16);
        coloursUsed = readLittle32(header + 32);
    }
    // A negative height marks rows stored from the top down. Icons may not use it, which lets
    // convert flip the icon mask unconditionally.
    if (dib.height < 0) {
        if (icon)
            return false;
        dib.topDown = true;
        dib.height = -dib.height;
    }
    // An icon 32 pixels high stores 64. The test for empty sizes comes afterwards, so a stored
    // height of 1, halved to 0, is refused too.
    if (icon)
        dib.height /= 2;
    if (dib.width <= 0 || dib.height <= 0)
        return false;

    switch (dib.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (compression != plainRgb)
            return false;
        break;
    case 16:
    case 32:
        if (compression != plainRgb && compression != bitFields && compression != alphaBitFields)
            return false;
        break;
    default:
        return false;
    }

    // Default layouts for plain pixels: 5 bits per channel at 16 bits, 8 per channel at 32. Bit
    // fields replace them below.
    if (dib.bitCount == 16) {
        dib.red = Channel(0x7C00);
        dib.green = Channel(0x03E0);
        dib.blue = Channel(0x001F);
    } else if (dib.bitCount == 32) {
        dib.red = Channel(0x00FF0000);
        dib.green = Channel(0x0000FF00);
        dib.blue = Channel(0x000000FF);
        if (icon)
            dib.alpha = Channel(0xFF000000);
    }
    if (compression == bitFields || compression == alphaBitFields) {
        // Version 2 and later headers hold the masks (alpha from version 3
        // on); a plain info header is followed by them.
        const uint8_t* masks = header + infoHeaderSize;
        uint32_t alphaMask = 0;
        if (headerSize >= 52) {
            if (headerSize >= 56)
                alphaMask = readLittle32(masks + 12);
        } else {
            masksAfterHeader = compression == alphaBitFields ? 16 : 12;
            // Masks that follow the header are not covered by the earlier length check, so they
            // need their own before being read.
            if (size - offset - headerSize < masksAfterHeader)
                return false;
            if (compression == alphaBitFields)
                alphaMask = readLittle32(masks + 12);
        }
        dib.red = Channel(readLittle32(masks));
        dib.green = Channel(readLittle32(masks + 4));
        dib.blue = Channel(readLittle32(masks + 8));
        dib.alpha = Channel(alphaMask);
    }

    dib.paletteOffset = offset + headerSize + masksAfterHeader;
    if (dib.bitCount <= 8) {
        const size_t full = size_t(1) << dib.bitCount;
        // A colour count of zero, or one above what the bit count can index, means the full table.
        // At 8 bits, 16 stays 16 while 0 and 300 both give 256. For icons this count also decides
        // where the pixels begin.
        dib.paletteCount = (coloursUsed > 0 && coloursUsed < full) ? coloursUsed : full;
    }
    // Rows are padded to whole 4-byte units. Three pixels of 24 bits take 72 bits, (72 + 31) / 32
    // = 3 units, so 12 bytes.
    dib.stride = static_cast<size_t>((dib.width * dib.bitCount + 31) / 32) * 4;
    return true;
}

// Converts the rows at `pixelOffset` into `out`. Pixel data that does not
// lie wholly inside the input fails; a missing icon mask is no mask.
bool convert(const uint8_t* data, size_t size, const Dib& dib, size_t pixelOffset, bool icon,
             DecodedImage& out)
{
    const size_t width = static_cast<size_t>(dib.width);
    const size_t height = static_cast<size_t>(dib.height);
    // Dividing the remaining bytes by the height avoids an overflowing product; the height is at
    // least 1 here. Testing before allocate means a short file that claims a huge size costs no
    // pixel memory.
    if (pixelOffset > size || dib.stride > (size - pixelOffset) / height)
        return false;
    if (!out.allocate(dib.width, dib.height))
        return false;
    const uint8_t* pixels = data + pixelOffset;

    // Palette entries that lie outside the input read as black.
    size_t paletteCount = 0;
    if (dib.paletteOffset <= size)
        paletteCount = (size - dib.paletteOffset) / dib.paletteEntrySize;
    if (paletteCount > dib.paletteCount)
        paletteCount = dib.paletteCount;
    const uint8_t* palette = data + dib.paletteOffset;

    bool anyAlpha = false;
    for (size_t row = 0; row < height; ++row) {
        const uint8_t* source = pixels + row * dib.stride;
        // Rows are normally stored bottom first, so the first stored row lands on the last row of
        // the output.
        uint8_t* target = out.row(static_cast<int>(dib.topDown ? row : height - 1 - row));
        for (size_t x = 0; x < width; ++x, target += 4) {
            unsigned r = 0, g = 0, b = 0, a = 255;
            if (dib.bitCount <= 8) {
                const size_t bit = x * dib.bitCount;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 starts
                // at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
                const unsigned shift = 8 - dib.bitCount - (bit % 8);
                const size_t index = (source[bit / 8] >> shift) & ((1u << dib.bitCount) - 1);
                if (index < paletteCount) {
                    const uint8_t* entry = palette + index * dib.paletteEntrySize;
                    b = entry[0];
                    g = entry[1];
                    r = entry[2];
                }
            } else if (dib.bitCount == 24) {
                b = source[x * 3];
                g = source[x * 3 + 1];
                r = source[x * 3 + 2];
            } else {
                const uint32_t value =
                    dib.bitCount == 16 ? readLittle16(source + x * 2) : readLittle32(source + x * 4);
                r = dib.red.extract(value);
                g = dib.green.extract(value);
                b = dib.blue.extract(value);
                if (dib.alpha.mask) {
                    a = dib.alpha.extract(value);
                    // Whether the alpha channel means anything is known only after the last pixel,
                    // so colours are stored unmultiplied in this loop and settled after it.
                    anyAlpha = anyAlpha || a != 0;
                }
            }
            target[0] = static_cast<uint8_t>(b);
            target[1] = static_cast<uint8_t>(g);
            target[2] = static_cast<uint8_t>(r);
            target[3] = static_cast<uint8_t>(a);
        }
    }

    // Writers often leave an alpha channel of zeros: the image is opaque.
    const bool useAlpha = dib.alpha.mask && anyAlpha;
    if (dib.alpha.mask && !anyAlpha) {
        for (size_t i = 3; i < out.pixels.size(); i += 4)
            out.pixels[i] = 255;
    }
    if (useAlpha) {
        uint8_t* p = out.pixels.data();
        // Working in place is fine because the four channel values are passed by value before any
        // byte is overwritten.
        for (size_t i = 0, count = width * height; i < count; ++i, p += 4)
            storePremultiplied(p, p[2], p[1], p[0], p[3]);
    }

    // The 1-bit mask counts only when the alpha channel gave no transparency information.
    if (icon && !useAlpha) {
        // Mask rows have their own 4-byte padding, apart from the colour stride: 33 pixels take 8
        // bytes.
        const size_t maskStride = (width + 31) / 32 * 4;
        const size_t maskOffset = pixelOffset + dib.stride * height;
        if (maskOffset <= size && maskStride <= (size - maskOffset) / height) {
            const uint8_t* mask = data + maskOffset;
            for (size_t row = 0; row < height; ++row) {
                const uint8_t* bits = mask + row * maskStride;
                uint8_t* target = out.row(static_cast<int>(height - 1 - row));
                for (size_t x = 0; x < width; ++x) {
                    // A set bit makes the pixel transparent. The colour is cleared with the alpha,
                    // since a premultiplied pixel of alpha 0 has no colour.
                    if ((bits[x / 8] >> (7 - x % 8)) & 1) {
                        for (int c = 0; c < 4; ++c)
                            target[x * 4 + c] = 0;
                    }
                }
            }
        }
    }
    return true;
}

} // namespace

bool BmpReader::readSize(const uint8_t* data, size_t size, int& width, int& height) const
{
    Dib dib;
    // Negating the lowest 32-bit height gives 2147483648, one more than an int holds.
    if (size < fileHeaderSize || !parseHeader(data, size, fileHeaderSize, false, dib) ||
        dib.width > INT32_MAX || dib.height > INT32_MAX)
        return false;
    width = static_cast<int>(dib.width);
    height = static_cast<int>(dib.height);
    return true;
}

bool BmpReader::decode(const uint8_t* data, size_t size, int, int, DecodedImage& out) const
{
    Dib dib;
    if (size < fileHeaderSize || !parseHeader(data, size, fileHeaderSize, false, dib))
        return false;
    // The pixel position counts from the start of the file, and its four bytes lie within the 14
    // already checked.
    return convert(data, size, dib, readLittle32(data + 10), false, out);
}

bool BmpReader::readIconSize(const uint8_t* dib, size_t size, int& width, int& height)
{
    Dib header;
    // The height needs no such check: negative ones were refused and the rest were halved.
    if (!parseHeader(dib, size, 0, true, header) || header.width > INT32_MAX)
        return false;
    width = static_cast<int>(header.width);
    height = static_cast<int>(header.height);
    return true;
}

bool BmpReader::decodeIcon(const uint8_t* dib, size_t size, DecodedImage& out)
{
    Dib header;
    if (!parseHeader(dib, size, 0, true, header))
        return false;
    // Without a file header nothing states the pixel position; the pixels directly follow the
    // palette.
    const size_t pixelOffset = header.paletteOffset + header.paletteCount * header.paletteEntrySize;
    return convert(dib, size, header, pixelOffset, true, out);
}

} // namespace tesvara::shim
