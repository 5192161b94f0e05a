// test-labels: render-bitmaps
#include "platform/shim/image/DecodedImage.h"
#include "platform/win/ImageDecode.h"
#include "support/DecodedPixels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace tesvara;
using namespace tesvara::test;

namespace {

// Builds small images in memory and checks what decodePixels makes of them: premultiplied BGRA
// pixels, with size and stride. The first tests compare exact or near colours for each format, the
// next ones cover scaling to a limit, and the rest deal with files that are too large, cut short
// or damaged, where either no image or one of a permitted size is accepted. The size cap is a
// process-wide setting that the ImageDecode fixture puts back after each test.
const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
const Rgba half{200, 100, 50, 128}, white{255, 255, 255, 255}, black{0, 0, 0, 255};
const Rgba clear{10, 20, 30, 0}, grey{128, 128, 128, 255};

// 4x2: every channel alone, a half-transparent colour, white, black, a
// transparent pixel with colour left in it, grey.
const std::vector<Rgba> sampler = {red, green, blue, half, white, black, clear, grey};
// Worked out by hand for the sampler: 200, 100, 50 at alpha 128 gives 100, 50, 25 with blue first,
// and the transparent pixel loses the colour left in it.
const std::vector<Bgra> samplerPremultiplied = {
    {0, 0, 255, 255},     {0, 255, 0, 255}, {255, 0, 0, 255}, {25, 50, 100, 128},
    {255, 255, 255, 255}, {0, 0, 0, 255},   {0, 0, 0, 0},     {128, 128, 128, 255}};

void expectSampler(const DecodedPixels& decoded)
{
    // ASSERT leaves just this helper, not the calling test; it keeps the reads below from touching
    // pixels that are not there.
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.size.x, 4.0f);
    EXPECT_EQ(decoded.size.y, 2.0f);
    // Equal to the width: without software rendering the rows are not padded.
    EXPECT_EQ(decoded.stride, 4);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(decoded.at(i % 4, i / 4), samplerPremultiplied[i]) << "pixel " << i;
}

std::vector<Rgba> premultipliedInput(const std::vector<Rgba>& pixels)
{
    std::vector<Rgba> result;
    for (const Rgba& p : pixels) {
        // Rounds to nearest: (200 * 128 + 127) / 255 = 100. This matches the expected pixels, so a
        // decoder that premultiplied again would be caught with about 50.
        auto scale = [&](int c) { return static_cast<uint8_t>((c * p.a + 127) / 255); };
        result.push_back(Rgba{scale(p.r), scale(p.g), scale(p.b), p.a});
    }
    return result;
}

// The sampler's opaque colours, with the transparent one at palette index 3.
std::vector<uint8_t> samplerGif()
{
    GifFrame frame;
    frame.width = 4;
    frame.height = 2;
    frame.transparentIndex = 3;
    // Index 3 appears at pixels (3, 0) and (2, 1). Its palette colour is black like that of index
    // 5, so only the transparent index sets the two apart.
    frame.indices = {0, 1, 2, 3, 4, 5, 3, 0};
    return encodeGif(4, 2, {red, green, blue, black, white, black}, {frame});
}

class ImageDecode : public ::testing::Test {
protected:
    // Runs after a failed test too, so a lowered cap does not reach the tests that follow.
    void TearDown() override { shim::setImageSizeCap(16384, 64000000); }
};

TEST_F(ImageDecode, LosslessFormatsGivePremultipliedPixels)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"png", encodePng(4, 2, sampler)},
        {"webp", encodeWebpLossless(4, 2, sampler)},
        {"tiff unassociated alpha", encodeTiff(4, 2, sampler, false)},
        {"tiff associated alpha", encodeTiff(4, 2, premultipliedInput(sampler), true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same pixels are expected from each format, whether its alpha was stored
        // premultiplied or not.
        expectSampler(decodePixels(c.bytes));
    }
}

TEST_F(ImageDecode, GifTransparentIndexGivesClearPixels)
{
    const DecodedPixels decoded = decodePixels(samplerGif());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.at(0, 0), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(decoded.at(2, 0), (Bgra{255, 0, 0, 255}));
    EXPECT_EQ(decoded.at(3, 0), (Bgra{0, 0, 0, 0}));
    EXPECT_EQ(decoded.at(0, 1), (Bgra{255, 255, 255, 255}));
    // The second transparent pixel, in the lower row; its palette entry is black, but the result
    // has zero alpha.
    EXPECT_EQ(decoded.at(2, 1), (Bgra{0, 0, 0, 0}));
}

TEST_F(ImageDecode, GifInterlacedRowsLandInPlace)
{
    GifFrame frame;
    frame.width = 2;
    frame.height = 11;
    frame.interlaced = true;
    // The indices are given in picture order. An interlaced GIF sends 11 rows as 0, 8, then 4,
    // then 2, 6, 10, then the odd ones, so rows left in file order would show the wrong colours.
    for (int y = 0; y < frame.height; ++y)
        frame.indices.insert(frame.indices.end(), 2, static_cast<uint8_t>(y % 4));
    const DecodedPixels decoded = decodePixels(encodeGif(2, 11, {red, green, blue, white}, {frame}));
    ASSERT_TRUE(decoded.ok());
    const Bgra expected[4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255},
                              {255, 255, 255, 255}};
    for (int y = 0; y < 11; ++y)
        EXPECT_EQ(decoded.at(1, y), expected[y % 4]) << "row " << y;
}

TEST_F(ImageDecode, GifFirstFrameOnTransparentCanvas)
{
    GifFrame first;
    // The first frame covers two pixels of the 4 x 4 canvas, at (1, 2) and (2, 2); the rest of the
    // canvas must stay transparent.
    first.left = 1;
    first.top = 2;
    first.width = 2;
    first.height = 1;
    first.indices = {0, 0};
    GifFrame second;
    second.width = 4;
    second.height = 4;
    // Fills the whole canvas with green, so if a later frame were drawn the red and the clear
    // pixels below would be gone.
    second.indices.assign(16, 1);
    const DecodedPixels decoded = decodePixels(encodeGif(4, 4, {red, green}, {first, second}));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.size.x, 4.0f);
    EXPECT_EQ(decoded.size.y, 4.0f);
    EXPECT_EQ(decoded.at(1, 2), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(decoded.at(2, 2), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(decoded.at(0, 0), (Bgra{0, 0, 0, 0}));
    EXPECT_EQ(decoded.at(3, 2), (Bgra{0, 0, 0, 0}));
}

TEST_F(ImageDecode, JpegColourSpaces)
{
    constexpr int size = 16;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Bgra expected;
    };
    const Case cases[] = {
        {"rgb", encodeSolidJpeg(size, size, Rgba{255, 0, 0, 255}), {0, 0, 254, 255}},
        {"grey", encodeJpeg(size, size, 1, [](int, uint8_t* row) { std::fill(row, row + size, 90); }),
         {90, 90, 90, 255}},
        // Red in inverted CMYK: no cyan, full magenta and yellow, no black.
        {"cmyk", encodeJpeg(size, size, 4, [](int, uint8_t* row) {
             for (int x = 0; x < size; ++x) {
                 // The values are stored inverted: 255 means no ink and 0 means full ink.
                 row[x * 4] = 255;
                 row[x * 4 + 1] = 0;
                 row[x * 4 + 2] = 0;
                 row[x * 4 + 3] = 255;
             }
         }), {0, 0, 255, 255}},
        {"progressive", encodeJpeg(size, size, 3, [](int, uint8_t* row) {
             for (int x = 0; x < size; ++x) {
                 row[x * 3] = 0;
                 row[x * 3 + 1] = 0;
                 row[x * 3 + 2] = 255;
             }
         }, 95, true), {254, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPixels decoded = decodePixels(c.bytes);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.size.x, float(size));
        // A solid colour still shifts slightly through JPEG's colour conversion, so the comparison
        // allows a difference of 3.
        EXPECT_TRUE(decoded.at(7, 7).near(c.expected, 3)) << decoded.at(7, 7);
    }
}

// Left half red, right half blue.
std::vector<uint8_t> splitJpeg(int width, int height)
{
    // Different halves let the scaling test notice a mirrored picture or swapped channels, which a
    // solid colour would partly hide.
    return encodeJpeg(width, height, 3, [width](int, uint8_t* row) {
        for (int x = 0; x < width; ++x) {
            row[x * 3] = x < width / 2 ? 255 : 0;
            row[x * 3 + 1] = 0;
            row[x * 3 + 2] = x < width / 2 ? 0 : 255;
        }
    });
}

TEST_F(ImageDecode, ScaledJpegKeepsItsPicture)
{
    struct Case {
        int width, height;
        float max;
        float expectedWidth, expectedHeight;
    };
    // An exact eighth, and a size between eighths that is resampled.
    const Case cases[] = {{1024, 768, 256, 256, 192}, {1000, 700, 300, 300, 210}};
    // 1024 x 768 into 256 is a factor of 0.25, two eighths. 1000 x 700 into 300 is 0.3, which lies
    // between two and three eighths and gives 300 x 210.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const DecodedPixels decoded = decodePixels(splitJpeg(c.width, c.height), Vec2(c.max, c.max));
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.size.x, c.expectedWidth);
        EXPECT_EQ(decoded.size.y, c.expectedHeight);
        const int y = int(c.expectedHeight) / 2;
        // This sample and the next are taken near the outer edges, away from the middle where
        // resampling blends red into blue.
        EXPECT_TRUE(decoded.at(5, y).near(Bgra{0, 0, 255, 255}, 4)) << decoded.at(5, y);
        EXPECT_TRUE(decoded.at(int(c.expectedWidth) - 6, y).near(Bgra{255, 0, 0, 255}, 4));
    }
}

TEST_F(ImageDecode, ScaleRules)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Vec2 max;
        float width, height; // 0: no image
    };
    // The smaller of the two side ratios is used: 4000 x 3000 into 1280 x 1024 gives 0.32 and
    // 0.341, so 1280 x 960. For the last case 1000 x 1 scales by 0.1, the height 0.1 rounds to 0,
    // and there is no image.
    const Case cases[] = {
        {"wide image to texture limit", encodeSolidJpeg(4000, 1000, grey), Vec2(2048, 2048), 2048, 512},
        {"photo to the primary monitor", encodeSolidJpeg(4000, 3000, grey), Vec2(1280, 1024), 1280, 960},
        {"small image stays", encodeSolidJpeg(300, 200, grey), Vec2(2048, 2048), 300, 200},
        {"never enlarged", encodePng(4, 2, sampler), Vec2(100, 100), 4, 2},
        // 5 x 0.5 = 2.5 and 3 x 0.5 = 1.5: halves round away from zero.
        {"halves round up", encodePng(5, 3, std::vector<Rgba>(15, grey)), Vec2(2.5f, 100), 3, 2},
        {"empty content", encodePng(1000, 1, std::vector<Rgba>(1000, grey)), Vec2(100, 100), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPixels decoded = decodePixels(c.bytes, c.max);
        // A width of 0 marks a case where decoding must fail, and the size checks below do not
        // apply.
        if (c.width == 0) {
            EXPECT_FALSE(decoded.ok());
            continue;
        }
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.size.x, c.width);
        EXPECT_EQ(decoded.size.y, c.height);
        EXPECT_EQ(decoded.stride, int(c.width));
    }
}

TEST_F(ImageDecode, NothingDecodableGivesNull)
{
    const std::string text = "<html>not an image</html>";
    // No bytes at all, text, the first three bytes of a JPEG, and the two letters that open a BMP:
    // the last two look right at the start and then end.
    const std::vector<std::vector<uint8_t>> inputs = {
        {}, std::vector<uint8_t>(text.begin(), text.end()), {0xFF, 0xD8, 0xFF}, {'B', 'M'}};
    for (const std::vector<uint8_t>& bytes : inputs) {
        const DecodedPixels decoded = decodePixels(bytes);
        EXPECT_FALSE(decoded.ok());
        // A failure leaves size and stride at zero as well as giving no pixels.
        EXPECT_EQ(decoded.size.x, 0.0f);
        EXPECT_EQ(decoded.stride, 0);
    }
}

TEST_F(ImageDecode, ReadsRegularFilesOnly)
{
    const std::string path = temporaryPath(".png");
    const std::vector<uint8_t> png = encodePng(4, 2, sampler);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    Vec2 size;
    int stride = 0;
    // A limit this large leaves the picture at its own size.
    const Vec2 unlimited(FLT_MAX, FLT_MAX);
    // The path is widened character by character, which is enough for a plain ASCII name.
    uint32_t* pixels = decodeImageFromFile(size, std::wstring(path.begin(), path.end()), unlimited, stride);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(size.x, 4.0f);
    EXPECT_EQ(stride, 4);
    // The buffer belongs to the caller and is released with free, not delete.
    std::free(pixels);
    std::remove(path.c_str());

    const std::string folder = temporaryPath(".png");
    // A folder whose name ends like a picture's must be refused for what it is, whatever the name
    // says.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(decodeImageFromFile(size, std::wstring(folder.begin(), folder.end()), unlimited, stride), nullptr);
    ::rmdir(folder.c_str());
    EXPECT_EQ(decodeImageFromFile(size, L"/nonexistent/picture.png", unlimited, stride), nullptr);
}

TEST_F(ImageDecode, SizeCapRefusesValidImagesFromTheirHeader)
{
    // A side of at most 64 and at most 4096 pixels, which is 64 x 64.
    shim::setImageSizeCap(64, 4096);
    const auto png = [](int w, int h) { return encodePng(w, h, std::vector<Rgba>(w * h, grey)); };
    // Exactly at both limits, which are inclusive.
    EXPECT_TRUE(decodePixels(png(64, 64)).ok());
    // Just 130 pixels, so it is the side of 65 alone that refuses it.
    EXPECT_FALSE(decodePixels(png(65, 2)).ok()) << "side over the cap";
    EXPECT_FALSE(decodePixels(png(64, 65)).ok()) << "pixels over the cap";
    // The cap limits what is decoded, not what is asked for: a large image
    // drawn small is still decoded whole.
    EXPECT_FALSE(decodePixels(png(100, 10), Vec2(10, 10)).ok());
}

TEST_F(ImageDecode, PanoramaLoadsThroughScaledJpegDecoding)
{
    // 20,000 pixels wide: over the cap at full size, but an eighth of it is
    // enough for the monitor.
    const std::vector<uint8_t> panorama =
        encodeJpeg(20000, 1000, 1, [](int, uint8_t* row) { std::fill(row, row + 20000, 200); }, 50);
    // The factor is 1280 / 20000 = 0.064, giving 1280 x 64. An eighth of the picture is 2500 x
    // 125, which is under the cap and still larger than needed.
    const DecodedPixels onScreen = decodePixels(panorama, Vec2(1280, 1024));
    ASSERT_TRUE(onScreen.ok());
    EXPECT_EQ(onScreen.size.x, 1280.0f);
    EXPECT_EQ(onScreen.size.y, 64.0f);
    EXPECT_TRUE(onScreen.at(640, 32).near(Bgra{200, 200, 200, 255}, 2));
    // With no limit nothing can be scaled down while decoding, and 20,000 is over the side cap of
    // 16,384.
    EXPECT_FALSE(decodePixels(panorama).ok()) << "unlimited: decoded at full size";
}

// Sets big-endian 16-bit width and height in the first baseline or
// progressive frame header.
std::vector<uint8_t> jpegClaiming(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> bytes = encodeSolidJpeg(16, 16, grey);
    // The bound keeps the last write, at i + 8, inside the buffer.
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            // After the two marker bytes come two of length and one of precision, then the height
            // and the width, high byte first.
            bytes[i + 5] = height >> 8;
            bytes[i + 6] = height & 0xFF;
            bytes[i + 7] = width >> 8;
            bytes[i + 8] = width & 0xFF;
            // Just the first frame header is changed; the compressed data still describes 16 x 16.
            break;
        }
    }
    return bytes;
}

// A baseline little-endian TIFF of the given size with a few bytes of strip.
std::vector<uint8_t> tiffClaiming(uint32_t width, uint32_t height)
{
    // Little-endian mark, the number 42, and the offset 8 of the directory that follows at once.
    std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](uint16_t v) { bytes.push_back(v & 0xFF); bytes.push_back(v >> 8); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back((v >> (8 * i)) & 0xFF); };
    // 122: the 8-byte header, the 2-byte entry count, nine entries of 12 bytes and the 4-byte
    // offset of the next directory. A further entry changes this sum and the count written below.
    const uint32_t stripOffset = 8 + 2 + 9 * 12 + 4;
    struct Entry { uint16_t tag, type; uint32_t value; };
    // TIFF wants the entries in ascending order of tag. The last one promises 16 bytes of strip,
    // the number appended at the end, however large the claimed size is.
    const Entry entries[] = {{256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1},
                             {262, 3, 2},     {273, 4, stripOffset}, {277, 3, 3},
                             {278, 4, height}, {279, 4, 16}};
    u16(9);
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(1);
        // Type 3 is a 16-bit value, which takes the first half of the 4-byte field and is padded
        // with zeros.
        if (e.type == 3) {
            u16(static_cast<uint16_t>(e.value));
            u16(0);
        } else {
            u32(e.value);
        }
    }
    // No further directory follows.
    u32(0);
    bytes.resize(bytes.size() + 16, 0x80);
    return bytes;
}

// A lossless WebP whose header is rewritten to the given size.
std::vector<uint8_t> webpClaiming(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes = encodeWebpLossless(4, 2, sampler);
    // After "RIFF", size, "WEBP", "VP8L", chunk size and the 0x2F signature:
    // 14 bits width - 1, 14 bits height - 1, alpha, version.
    uint32_t bits = (bytes[21] | bytes[22] << 8 | bytes[23] << 16 | uint32_t(bytes[24]) << 24);
    // Keeps the top four bits, alpha and version, and replaces the 28 bits of size. Sizes are
    // stored less one, so 16,384 is the largest side that fits into 14 bits.
    bits = (bits & 0xF0000000u) | ((height - 1) << 14) | (width - 1);
    for (int i = 0; i < 4; ++i)
        bytes[21 + i] = (bits >> (8 * i)) & 0xFF;
    return bytes;
}

std::vector<uint8_t> bmpClaiming(int32_t width, int32_t height)
{
    std::vector<uint8_t> bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The pixels start after the 14-byte file header and the 40-byte info header.
    bytes[10] = 54;
    bytes[14] = 40;
    for (int i = 0; i < 4; ++i) {
        // Width and height go in low byte first.
        bytes[18 + i] = (width >> (8 * i)) & 0xFF;
        bytes[22 + i] = (height >> (8 * i)) & 0xFF;
    }
    bytes[26] = 1;
    bytes[28] = 24;
    // Enough for a real 4 x 4 picture: at 24 bits a row takes 12 bytes, 48 in all. At larger
    // claimed sizes the data is far too short.
    bytes.resize(bytes.size() + 64, 0x40);
    return bytes;
}

TEST_F(ImageDecode, DecompressionBombsAreRefused)
{
    // One pixel on a huge screen: the GIF must be judged by its screen size, not by the size of
    // its frame.
    GifFrame dot;
    dot.width = 1;
    dot.height = 1;
    dot.indices = {0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Tiny files that claim huge pictures. The WebP's side of 16,384 is just within the side cap,
    // but its 268 million pixels are over the limit of 64 million.
    const Case cases[] = {
        {"png 1,000,000 square", pngHeaderOnly(1000000, 1000000)},
        {"jpeg 65,500 square", jpegClaiming(65500, 65500)},
        {"gif screen 65,535 square", encodeGif(65535, 65535, {grey}, {dot})},
        {"tiff 100,000 square", tiffClaiming(100000, 100000)},
        {"webp 16,384 square", webpClaiming(16384, 16384)},
        {"bmp 100,000 square", bmpClaiming(100000, 100000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodePixels(c.bytes).ok()) << "installed image, no limit";
        // Even an eighth of the JPEG is over the cap.
        EXPECT_FALSE(decodePixels(c.bytes, Vec2(1280, 1024)).ok()) << "downloaded image";
    }
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> everyFormat()
{
    // Sound files to cut or damage. The BMP is given its true size here, so its data is long
    // enough.
    return {
        {"jpeg", splitJpeg(64, 48)},
        {"progressive jpeg", encodeJpeg(64, 48, 3, [](int y, uint8_t* row) {
             for (int i = 0; i < 64 * 3; ++i)
                 row[i] = static_cast<uint8_t>(i * 7 + y * 3);
         }, 90, true)},
        {"png", encodePng(4, 2, sampler)},
        {"gif", samplerGif()},
        {"tiff", encodeTiff(4, 2, sampler, false)},
        {"webp", encodeWebpLossless(4, 2, sampler)},
        {"bmp", bmpClaiming(4, 4)},
    };
}

TEST_F(ImageDecode, TruncatedFilesFailCleanlyOrComePartly)
{
    for (const auto& [name, bytes] : everyFormat()) {
        SCOPED_TRACE(name);
        // The uncut file must decode, or the sizes compared below would mean nothing.
        const DecodedPixels whole = decodePixels(bytes);
        ASSERT_TRUE(whole.ok());
        // From an empty file up to one byte short of the whole.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            // Copied to its exact length, so a read past the end is caught.
            const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + cut);
            const DecodedPixels decoded = decodePixels(truncated);
            // Both outcomes are accepted, but a partial picture must have the full size and not
            // shrink to the rows that arrived.
            if (decoded.ok()) {
                EXPECT_EQ(decoded.size.x, whole.size.x) << "cut at " << cut;
                EXPECT_EQ(decoded.size.y, whole.size.y) << "cut at " << cut;
            }
        }
    }
}

TEST_F(ImageDecode, JpegCutShortGivesPartialImage)
{
    const std::vector<uint8_t> bytes = splitJpeg(256, 192);
    // Cut halfway through the entropy-coded data after the scan header.
    size_t scan = 0;
    // Looks for the marker FF DA, which opens the scan.
    while (scan + 1 < bytes.size() && !(bytes[scan] == 0xFF && bytes[scan + 1] == 0xDA))
        ++scan;
    // Halfway between that marker and the end of the file, so the headers are whole and part of
    // the picture data is there.
    const size_t cut = scan + (bytes.size() - scan) / 2;
    const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + cut);
    const DecodedPixels decoded = decodePixels(truncated);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.size.x, 256.0f);
    // A pixel of the left half, which is red, close to the top where the data before the cut
    // belongs.
    EXPECT_TRUE(decoded.at(2, 2).near(Bgra{0, 0, 255, 255}, 4)) << "top rows arrived";
}

TEST_F(ImageDecode, DamagedBytesNeverCrash)
{
    // A fixed start repeats the same damage on each run, so a failure can be reproduced. It must
    // not be zero, because these shifts and XORs would then give zero for ever.
    uint32_t state = 12345;
    auto next = [&]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (const auto& [name, bytes] : everyFormat()) {
        SCOPED_TRACE(name);
        for (int round = 0; round < 150; ++round) {
            // A fresh copy for each round, so damage does not add up.
            std::vector<uint8_t> damaged = bytes;
            // Headers are where sizes and offsets live: damage near the start.
            const size_t span = std::min<size_t>(damaged.size(), 200);
            // Between one and four bytes are overwritten.
            for (uint32_t n = 1 + next() % 4; n > 0; --n)
                damaged[next() % span] = static_cast<uint8_t>(next());
            // The limit bounds the output even when a damaged header claims a large picture.
            const DecodedPixels decoded = decodePixels(damaged, Vec2(512, 512));
            // Either outcome will do; getting through the decoder is the point, and an image that
            // does come out must keep to the limit.
            if (decoded.ok()) {
                EXPECT_GE(decoded.size.x, 1.0f);
                EXPECT_LE(decoded.size.x, 512.0f);
            }
        }
    }
}

} // namespace
