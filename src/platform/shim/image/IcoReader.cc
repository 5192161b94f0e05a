/*
 * Picks one image from an icon or cursor directory and leaves its decoding to the PNG or bitmap
 * reader. chooseEntry does the selection for both public methods, so the size reported and the
 * image decoded come from the same entry. The size returned is read from the stored image itself,
 * not from the directory.
 */
#include "platform/shim/image/IcoReader.h"

#include "platform/shim/image/BmpReader.h"
#include "platform/shim/image/LittleEndian.h"
#include "platform/shim/image/PngReader.h"

#include <cstring>

namespace tesvara::shim {

namespace {

const size_t directoryHeaderSize = 6;
const size_t entrySize = 16;

// The stored image of the chosen directory entry.
struct Entry {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool png = false;
};

// The largest image that lies inside the file, by the directory's sizes
// (0 stands for 256); among equals the one with the most bits per pixel.
bool chooseEntry(const uint8_t* data, size_t size, Entry& chosen)
{
    if (size < directoryHeaderSize || readLittle16(data) != 0)
        return false;
    const uint16_t type = readLittle16(data + 2);
    const size_t count = readLittle16(data + 4);
    // Requires the whole directory to fit, so each entry in the loop can be read without its own
    // check.
    if ((type != 1 && type != 2) || count == 0 ||
        count > (size - directoryHeaderSize) / entrySize)
        return false;
    long bestArea = -1;
    unsigned bestBits = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + directoryHeaderSize + i * entrySize;
        const long width = entry[0] ? entry[0] : 256;
        const long height = entry[1] ? entry[1] : 256;
        const unsigned bits = readLittle16(entry + 6);
        const uint32_t bytes = readLittle32(entry + 8);
        const uint32_t offset = readLittle32(entry + 12);
        // An entry pointing outside the file is passed over rather than failing the file. The
        // offset test comes first so that size - offset cannot wrap.
        if (offset >= size || bytes == 0 || bytes > size - offset)
            continue;
        const long area = width * height;
        // A 0 by 0 entry counts as 65536 pixels and beats 48 by 48 with 2304. On a full tie the
        // earlier entry stays.
        if (area > bestArea || (area == bestArea && bits > bestBits)) {
            bestArea = area;
            bestBits = bits;
            chosen.data = data + offset;
            chosen.size = bytes;
        }
    }
    if (!chosen.data)
        return false;
    // The directory does not say how an image is stored; the PNG signature decides.
    chosen.png = chosen.size >= 8 && std::memcmp(chosen.data, "\x89PNG\r\n\x1A\n", 8) == 0;
    return true;
}

} // namespace

bool IcoReader::readSize(const uint8_t* data, size_t size, int& width, int& height) const
{
    Entry entry;
    if (!chooseEntry(data, size, entry))
        return false;
    if (entry.png)
        return PngReader().readSize(entry.data, entry.size, width, height);
    return BmpReader::readIconSize(entry.data, entry.size, width, height);
}

bool IcoReader::decode(const uint8_t* data, size_t size, int minWidth, int minHeight,
                       DecodedImage& out) const
{
    Entry entry;
    if (!chooseEntry(data, size, entry))
        return false;
    if (entry.png)
        return PngReader().decode(entry.data, entry.size, minWidth, minHeight, out);
    return BmpReader::decodeIcon(entry.data, entry.size, out);
}

} // namespace tesvara::shim
