// test-labels: core-codings
#include "core/utils/ZipStream.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace tesvara;

namespace {

// Checks the gzip writer zip_ostream and the reader zip_istream against each other, against the
// gzip tool and against hand-made bytes. compress gives a complete member; readAll drains a reader
// and copies its final state into a ReadResult for the tests to compare. Other tests cut, alter or
// extend a member at offsets worked out from these two sizes, which hold for a header without
// optional fields.
const size_t headerSize = 10;
// Four bytes of CRC-32, then four bytes of uncompressed length.
const size_t trailerSize = 8;

// A string literal with its embedded zero bytes.
template <size_t N>
std::string bytesOf(const char (&literal)[N])
{
    // N includes the literal's closing zero, hence N - 1. Building from the pointer alone would
    // stop at the first embedded zero.
    return std::string(literal, N - 1);
}

// Text that compresses, but not to almost nothing.
std::string sampleText(size_t size)
{
    std::string text;
    // The fixed seed gives the same text on each run, so two calls with one size can be compared.
    // Unsigned overflow in the next step is well defined.
    unsigned state = 12345;
    while (text.size() < size) {
        state = state * 1103515245 + 12345;
        text += "<item><title>Photo ";
        text += std::to_string(state % 100000);
        text += "</title></item>\n";
    }
    // The loop can overshoot by part of an item; the cut makes the size exact, which the buffer
    // boundary tests depend on.
    text.resize(size);
    return text;
}

std::string compress(const std::string& text, size_t bufferSize = 4096)
{
    std::ostringstream out;
    {
        // The inner scope matters: the trailer is written when the writer is destroyed, so the
        // output may be taken only after that.
        zip_ostream zip(out, true, 9, Z_DEFAULT_STRATEGY, -MAX_WBITS, 8, bufferSize);
        zip.write(text.data(), static_cast<std::streamsize>(text.size()));
        EXPECT_TRUE(zip.good());
    }
    return out.str();
}

// Header and finished deflate data, taken before the writer adds the trailer.
std::string compressWithoutTrailer(const std::string& text, bool flushFirst)
{
    std::ostringstream out;
    zip_ostream zip(out);
    zip << text;
    if (flushFirst)
        zip.flush();
    zip.finish();
    // The result is copied out while the writer is still alive, so the trailer is not in it yet.
    return out.str();
}

// The stored values come from the trailer, while crc, inSize and outSize are the reader's own
// counts. Keeping both lets a test check each against the original text.
struct ReadResult
{
    std::string text;
    bool bad = false;
    bool gzip = false;
    bool footer = false;
    uint32_t storedCrc = 0, crc = 0, storedSize = 0;
    uint64_t inSize = 0, outSize = 0;
};

ReadResult readAll(std::istream& source, size_t readBuffer = 4096, size_t inputBuffer = 4096)
{
    ReadResult r;
    zip_istream zip(source, -MAX_WBITS, readBuffer, inputBuffer);
    char chunk[1000];
    // The last, short read sets the fail state but still delivers characters, so gcount has to be
    // checked too. With 2500 characters, two reads fill the chunk, the third fails with 500, and
    // the fourth gets none and ends the loop.
    while (zip.read(chunk, sizeof chunk) || zip.gcount() > 0)
        r.text.append(chunk, static_cast<size_t>(zip.gcount()));
    // The state is asked for only after the stream is drained, because the trailer comes after all
    // the data.
    r.bad = zip.bad();
    r.gzip = zip.isGzip();
    r.footer = zip.hasFooter();
    r.storedCrc = zip.getGzipCrc();
    r.storedSize = zip.getGzipDataSize();
    r.crc = zip.getCrc();
    r.inSize = zip.getInSize();
    r.outSize = zip.getOutSize();
    return r;
}

ReadResult readAll(const std::string& bytes, size_t readBuffer = 4096, size_t inputBuffer = 4096)
{
    std::istringstream source(bytes);
    return readAll(source, readBuffer, inputBuffer);
}

uint32_t crcOf(const std::string& text)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

class TempFile
{
public:
    TempFile()
    {
        // mkstemp replaces the X characters in place, so it needs a writable string, and it
        // creates the file at once. Only the name is kept; the descriptor is closed because later
        // access goes by path.
        std::string pattern = ::testing::TempDir() + "zipstreamXXXXXX";
        const int fd = mkstemp(pattern.data());
        EXPECT_GE(fd, 0);
        if (fd >= 0)
            close(fd);
        path = pattern;
    }
    ~TempFile() { std::remove(path.c_str()); }

    void write(const std::string& bytes) const
    {
        // The temporary stream is closed at the end of this statement, so a command started next
        // sees the whole content.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string read() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string path;
};

// Runs a command and answers its exit status; its output goes to `output`.
int run(const std::string& command, const TempFile& output)
{
    // The shell performs the redirection; the quotes keep a path with spaces in one piece.
    return test::runProgram({"/bin/sh", "-c", command + " > '" + output.path + "'"}, {});
}

} // namespace

TEST(ZipStream, EmptyWriterGivesHeaderEmptyBlockAndZeroTrailer)
{
    // Ten header bytes, then 03 00 as a final deflate block with no data, then a trailer of zeros,
    // since both the checksum and the length of nothing are 0.
    const std::string expected = bytesOf("\x1f\x8b\x08\0\0\0\0\0\0\x0b"
                                         "\x03\0"
                                         "\0\0\0\0\0\0\0\0");
    EXPECT_EQ(compress(""), expected);
    const ReadResult r = readAll(expected);
    EXPECT_FALSE(r.bad);
    EXPECT_EQ(r.text, "");
    EXPECT_TRUE(r.footer);
}

TEST(ZipStream, RoundTripsAcrossBufferBoundaries)
{
    const struct { size_t size, writerBuffer, readBuffer, inputBuffer; } cases[] = {
        {1, 4096, 4096, 4096},
        {4095, 4096, 4096, 4096},
        {5000, 4096, 4096, 4096}, // one write larger than the put area
        {300000, 4096, 4096, 4096},
        {20000, 2, 5, 1},         // the smallest buffers move one byte at a time
        {70000, 100, 37, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string text = sampleText(c.size);
        const std::string bytes = compress(text, c.writerBuffer);
        const ReadResult r = readAll(bytes, c.readBuffer, c.inputBuffer);
        EXPECT_FALSE(r.bad);
        EXPECT_EQ(r.text, text);
        EXPECT_TRUE(r.gzip);
        EXPECT_TRUE(r.footer);
        // The stored checksum and the one the reader computed are each compared with zlib's own
        // result, so a mistake shared by writer and reader would still show.
        EXPECT_EQ(r.storedCrc, crcOf(text));
        EXPECT_EQ(r.crc, crcOf(text));
        EXPECT_EQ(r.storedSize, text.size());
        EXPECT_EQ(r.outSize, text.size());
        // inSize counts deflate data only, so the 10 header bytes and 8 trailer bytes are taken
        // off.
        EXPECT_EQ(r.inSize, bytes.size() - headerSize - trailerSize);
    }
}

TEST(ZipStream, GzipToolDecompressesWhatTheWriterWrites)
{
    const std::string text = sampleText(50000);
    TempFile compressed, plain;
    compressed.write(compress(text));
    // Exit status 0 also means that the tool accepted the checksum and length in the trailer.
    ASSERT_EQ(run("gzip -dc '" + compressed.path + "'", plain), 0);
    EXPECT_EQ(plain.read(), text);
}

TEST(ZipStream, ReaderReadsWhatTheGzipToolWrites)
{
    const std::string text = sampleText(50000);
    TempFile plain, compressed;
    plain.write(text);
    // With a file argument gzip also stores the file name in the header.
    for (const std::string& command : {"gzip -9 -c -n < '" + plain.path + "'",
                                      "gzip -c '" + plain.path + "'"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(run(command, compressed), 0);
        std::ifstream in(compressed.path, std::ios::binary);
        const ReadResult r = readAll(in);
        EXPECT_FALSE(r.bad);
        EXPECT_TRUE(r.footer);
        EXPECT_EQ(r.text, text);
    }
}

TEST(ZipStream, DataFinishedBeforeItsTrailerReadsBack)
{
    const std::string text = sampleText(9000);
    for (bool flushFirst : {true, false}) {
        SCOPED_TRACE(flushFirst);
        const std::string bytes = compressWithoutTrailer(text, flushFirst);
        const std::string full = compress(text);
        // finish hands over what is still buffered, so both forms hold all
        // the data: exactly the complete member without its trailer.
        EXPECT_EQ(bytes, full.substr(0, full.size() - trailerSize));
        const ReadResult r = readAll(bytes);
        EXPECT_FALSE(r.bad);
        EXPECT_TRUE(r.gzip);
        // A missing trailer is not treated as damage: the read succeeds and only the footer flag
        // tells.
        EXPECT_FALSE(r.footer);
        EXPECT_EQ(r.text, text);
    }
}

TEST(ZipStream, RawDeflateWithoutHeaderReads)
{
    const std::string text = sampleText(3000);
    std::ostringstream out;
    {
        // The second argument false leaves out the gzip wrapping, so the output starts directly
        // with deflate data.
        zip_ostream zip(out, false);
        zip << text;
    }
    // Guards the test itself: data that happened to start with the gzip signature would be read as
    // a header.
    ASSERT_NE(out.str().substr(0, 2), "\x1f\x8b");
    const ReadResult r = readAll(out.str());
    EXPECT_FALSE(r.bad);
    EXPECT_FALSE(r.gzip);
    EXPECT_EQ(r.text, text);
}

TEST(ZipStream, OptionalHeaderFieldsAreSkipped)
{
    const std::string text = sampleText(2000);
    const std::string member = compress(text);
    // Everything after the plain header, trailer included, so hasFooter can be expected below.
    const std::string body = member.substr(headerSize);
    // The flag byte says which fields follow: 0x04 an extra field with a two-byte length, low byte
    // first, 0x08 a name, 0x10 a comment, 0x02 a header checksum. 0x18 is thus name and comment,
    // each ended by a zero. With 0x1f the order is extra ("xy", length 2), name, comment, then two
    // checksum bytes.
    const struct { char flags; std::string fields; } cases[] = {
        {0x18, bytesOf("photos.xml\0a comment\0")},
        {0x04, bytesOf("\x03\0abc")},
        {0x1f, bytesOf("\x02\0xyname\0comment\0\x12\x34")}, // text flag and header CRC too
    };
    for (const auto& c : cases) {
        std::string bytes("\x1f\x8b\x08", 3);
        bytes += c.flags;
        // Six bytes complete the fixed header after the signature, method and flags: 3 + 1 + 6 =
        // 10. The optional fields come only after them.
        bytes += bytesOf("\0\0\0\0\0\x03") + c.fields + body;
        const ReadResult r = readAll(bytes);
        EXPECT_FALSE(r.bad) << int(c.flags);
        EXPECT_TRUE(r.footer) << int(c.flags);
        EXPECT_EQ(r.text, text) << int(c.flags);
    }
}

TEST(ZipStream, DamagedInputIsReportedAsFailure)
{
    const std::string text = sampleText(20000);
    const std::string good = compress(text);
    const size_t deflateEnd = good.size() - trailerSize;
    // Each call works on a fresh copy of the good member, so the cases differ from it in one byte
    // only.
    auto changed = [&](size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // The XOR ensures that the byte really changes, whatever it was. The trailer begins at
    // deflateEnd, with the checksum first and the length four bytes later. 0x07 as the first body
    // byte is binary 111: the last-block bit and block type 3, which deflate reserves.
    const struct { const char* what; std::string bytes; } cases[] = {
        {"crc", changed(deflateEnd, static_cast<char>(good[deflateEnd] ^ 1))},
        {"size", changed(deflateEnd + 4, static_cast<char>(good[deflateEnd + 4] ^ 1))},
        {"reserved block type", changed(headerSize, '\x07')},
        {"body byte", changed(headerSize + (deflateEnd - headerSize) / 2,
                              static_cast<char>(good[headerSize + (deflateEnd - headerSize) / 2] ^ 0x55))},
        {"truncated body", good.substr(0, headerSize + (deflateEnd - headerSize) / 2)},
        {"truncated header", good.substr(0, 6)},
        {"method 7", changed(2, '\x07')},
        {"reserved flag", changed(3, '\x20')},
        // Inflating on after the bad field would succeed: only the header check stops it.
        {"method 7 before deflate data", bytesOf("\x1f\x8b\x07\0") + good.substr(headerSize)},
        {"reserved flag before deflate data", bytesOf("\x1f\x8b\x08\x40") + good.substr(headerSize)},
        {"name never ends", bytesOf("\x1f\x8b\x08\x08\0\0\0\0\0\x03name")},
        {"empty", ""},
        {"header only", good.substr(0, headerSize)},
    };
    for (const auto& c : cases) {
        const ReadResult r = readAll(c.bytes);
        EXPECT_TRUE(r.bad) << c.what;
    }
}

TEST(ZipStream, EveryCutOfAMemberIsClassified)
{
    const std::string text = sampleText(600);
    const std::string good = compress(text);
    const size_t deflateEnd = good.size() - trailerSize;
    // The bound is inclusive, so the complete member is tested as well as the empty input at 0.
    for (size_t cut = 0; cut <= good.size(); ++cut) {
        // Buffers of 16 and 7 bytes make the cuts fall at many different places relative to a
        // refill.
        const ReadResult r = readAll(good.substr(0, cut), 16, 7);
        if (cut < deflateEnd) {
            EXPECT_TRUE(r.bad) << cut;
        } else {
            // A partial trailer is no trailer: the data reads, unchecked.
            EXPECT_FALSE(r.bad) << cut;
            // Only the full length holds all eight trailer bytes; with one to seven of them footer
            // must stay false.
            EXPECT_EQ(r.footer, cut == good.size()) << cut;
            EXPECT_EQ(r.text, text) << cut;
        }
    }
}

TEST(ZipStream, SourceStandsRightAfterTheDeflateData)
{
    const std::string text = sampleText(10000);
    const std::string member = compress(text);
    std::istringstream source(member + "TAIL");
    const ReadResult r = readAll(source, 4096, 4096);
    EXPECT_FALSE(r.bad);
    EXPECT_TRUE(r.footer);
    EXPECT_EQ(r.text, text);
    // The reader takes input in blocks and has looked at the trailer, yet must leave the source at
    // the end of the deflate data. tellg gives -1 on a failed stream, so the source must also be
    // left usable.
    EXPECT_EQ(static_cast<size_t>(source.tellg()), member.size() - trailerSize);
    const std::string rest(std::istreambuf_iterator<char>(source), {});
    EXPECT_EQ(rest, member.substr(member.size() - trailerSize) + "TAIL");
}

TEST(ZipStream, FourCharactersCanBePutBack)
{
    const std::string text = sampleText(100);
    std::istringstream source(compress(text));
    // An eight-byte read buffer: four bytes of put-back and four per refill,
    // so the stops below fall before, on and after refills.
    zip_istream zip(source, -MAX_WBITS, 8, 4096);
    size_t pos = 0;
    // Refills fall at 4, 8, 12 and so on. Stop 8 uses up a buffer exactly; stop 9 has just
    // refilled, and going back four to 5 needs characters 5 to 7 kept from the buffer before.
    for (size_t stop : {6, 8, 9, 13, 50}) {
        for (; pos < stop; ++pos)
            ASSERT_EQ(zip.get(), static_cast<unsigned char>(text[pos])) << pos;
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(zip.unget()) << stop;
        // pos follows the stream back, so the next round reads those four characters again and
        // checks that they are unchanged.
        pos -= 4;
    }
    for (; pos < text.size(); ++pos)
        ASSERT_EQ(zip.get(), static_cast<unsigned char>(text[pos])) << pos;
    // After the last character the stream ends normally: end of file, but no bad state.
    EXPECT_EQ(zip.get(), EOF);
    EXPECT_FALSE(zip.bad());
}
