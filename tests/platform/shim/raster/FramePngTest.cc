// test-labels: platform-window
#include "platform/shim/raster/FramePng.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tesvara::shim;

namespace {

// Checks that a frame written as a PNG reads back with the same colours and full opacity, and that
// damaged, missing or oversized files give no frame. The fixture hands out file names through
// path(), which remembers them so that TearDown can delete the files after each test, passed or
// failed. A test that makes its files under other names has to remove them itself.
class FramePngTest : public ::testing::Test {
protected:
    std::string path(const std::string& name)
    {
        // The process id keeps test processes running side by side from using each other's files.
        std::string p = ::testing::TempDir() + "frame-png-" + std::to_string(getpid()) + "-" + name;
        made_.push_back(p);
        return p;
    }
    void TearDown() override
    {
        // A name whose file was never made is harmless here: remove just fails and the result is
        // ignored.
        for (const std::string& p : made_)
            std::remove(p.c_str());
    }
    static void writeBytes(const std::string& p, const std::vector<uint8_t>& bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before anyone reads it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static std::vector<uint8_t> readBytes(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::vector<std::string> made_;
};

// Appends the highest byte first, the order PNG uses: 100000 becomes 00 01 86 A0.
void putWord(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

} // namespace

TEST_F(FramePngTest, WrittenFrameReadsBackAsTheWindowShowsIt)
{
    boost::shared_ptr<FrameBuffer> frame = FrameBuffer::open(5, 3);
    ASSERT_TRUE(frame);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            frame->row(y)[x] = 0xFF000000u | (x * 50) << 16 | (y * 100) << 8 | (x + y);
    // Comes back as 0xFF102030: same colour, alpha forced to full.
    frame->row(1)[2] = 0x40102030; // alpha is not part of the picture
    const std::string p = path("round.png");
    ASSERT_TRUE(FramePng::write(p, *frame));

    boost::shared_ptr<FrameBuffer> back = FramePng::read(p);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width(), 5);
    ASSERT_EQ(back->height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back->pixel(x, y), frame->pixel(x, y) | 0xFF000000u) << x << ", " << y;
}

TEST_F(FramePngTest, UnreadableFilesGiveNoFrame)
{
    boost::shared_ptr<FrameBuffer> frame = FrameBuffer::open(40, 30);
    frame->fill(0xFF336699);
    const std::string good = path("good.png");
    ASSERT_TRUE(FramePng::write(good, *frame));
    std::vector<uint8_t> bytes = readBytes(good);

    const std::string truncated = path("truncated.png");
    writeBytes(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    const std::string text = path("text.png");
    writeBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});

    EXPECT_FALSE(FramePng::read(truncated));
    EXPECT_FALSE(FramePng::read(text));
    EXPECT_FALSE(FramePng::read(path("missing.png")));
    EXPECT_FALSE(FramePng::write("/nonexistent-folder/x.png", *frame));
}

TEST_F(FramePngTest, HugeDimensionsAreRefusedBeforeAllocating)
{
    // A valid header announcing 100000 x 100000 pixels, and nothing behind it.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr = {'I', 'H', 'D', 'R'};
    putWord(ihdr, 100000);
    putWord(ihdr, 100000);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    // The length counts only the data, 4 + 4 + 5 bytes, and not the four letters of the type.
    putWord(png, 13);
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    // The checksum covers the type and the data but not the length. Being correct, it leaves the
    // size as what the header can be refused for.
    putWord(png, static_cast<uint32_t>(crc32(0, ihdr.data(), ihdr.size())));
    const std::string p = path("huge.png");
    writeBytes(p, png);
    EXPECT_FALSE(FramePng::read(p));
}
