/*
 * Builds a whole cabinet as one string in memory. The members' data is joined into one run of
 * bytes and cut into blocks, the member entries are made next, and the header comes last because
 * its offsets follow from the sizes of the parts behind it. Numbers go through the two put
 * helpers, which append them low byte first. The sizes summed for the offsets must match what is
 * then appended, field by field.
 */
#include "support/CabinetWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace tesvara::test {

namespace {

// Data blocks hold at most this many uncompressed bytes.
constexpr size_t kBlockBytes = 32768;

void put16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One MSZIP block: "CK" and a complete raw deflate stream of the bytes.
std::string mszipBlock(const std::string& bytes)
{
    z_stream z{};
    // Negative window bits make zlib write raw deflate, with no header or checksum of its own.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // The bound leaves room for the worst case, so one call with Z_FINISH reaches the end of the
    // stream; the 2 is for "CK".
    std::string out(deflateBound(&z, bytes.size()) + 2, '\0');
    out[0] = 'C';
    out[1] = 'K';
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[2]);
    z.avail_out = static_cast<uInt>(out.size() - 2);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(2 + z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

std::string makeCabinet(const std::vector<CabinetMember>& members, const CabinetOptions& options)
{
    std::string all;
    for (const CabinetMember& m : members)
        all += m.data;

    // Data blocks of the one folder.
    std::string blocks;
    uint16_t blockCount = 0;
    // 40000 bytes of data give two blocks, of 32768 and 7232 bytes; members may share a block or
    // span several.
    for (size_t offset = 0; offset < all.size(); offset += kBlockBytes) {
        const std::string piece = all.substr(offset, kBlockBytes);
        const std::string stored = options.mszip ? mszipBlock(piece) : piece;
        put32(blocks, 0); // no checksum
        // The stored size counts the "CK" of a compressed block; the second size is that of the
        // bytes before compression.
        put16(blocks, static_cast<uint32_t>(stored.size()));
        put16(blocks, static_cast<uint32_t>(piece.size()));
        blocks += stored;
        ++blockCount;
    }

    std::string entries;
    uint32_t folderOffset = 0;
    for (const CabinetMember& m : members) {
        put32(entries, m.claimedLength ? m.claimedLength : static_cast<uint32_t>(m.data.size()));
        put32(entries, folderOffset);
        put16(entries, 0); // folder 0
        put16(entries, m.date);
        put16(entries, m.time);
        put16(entries, m.attribs);
        entries += m.name;
        entries.push_back('\0');
        // Moves on by the real size even when the entry claims another, so later members still
        // point at their own data: after a member of 10 bytes the next starts at 10, whatever the
        // first claims.
        folderOffset += static_cast<uint32_t>(m.data.size());
    }

    // A set's neighbours are named after the header.
    std::string neighbours;
    // The length is given because the text holds null characters, at which a plain conversion
    // would stop.
    if (options.flags & 1)
        neighbours += std::string("prev.cab\0disk1\0", 15);
    if (options.flags & 2)
        neighbours += std::string("next.cab\0disk2\0", 15);

    // The fixed fields written below take 36 bytes and the folder record 8. With no flags and one
    // member named "a.txt", whose entry takes 16 + 6 bytes, the data starts at 36 + 8 + 22 = 66.
    const uint32_t headerSize = 36 + static_cast<uint32_t>(neighbours.size());
    const uint32_t folderSize = 8;
    const uint32_t filesOffset = headerSize + folderSize;
    const uint32_t dataOffset = filesOffset + static_cast<uint32_t>(entries.size());
    const uint32_t total = dataOffset + static_cast<uint32_t>(blocks.size());

    std::string out = "MSCF";
    put32(out, 0);
    put32(out, total);
    put32(out, 0);
    put32(out, filesOffset);
    put32(out, 0);
    out.push_back(3); // version 1.3
    out.push_back(1);
    put16(out, 1); // folders
    put16(out, static_cast<uint32_t>(members.size()));
    put16(out, options.flags);
    put16(out, options.setId);
    put16(out, 0); // number in the set
    out += neighbours;
    put32(out, dataOffset);
    put16(out, blockCount);
    put16(out, options.mszip ? 1 : 0);
    out += entries;
    out += blocks;
    return out;
}

} // namespace tesvara::test
