// test-labels: selftest
#include "test/IntListDecoder.h"
#include "test/IntListEncoder.h"

#include "core/utils/Base64.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tesvara;

namespace {

// Checks how lists of ints become bytes and Base64 text, and how the decoder turns them back. A
// value is taken as 32 unsigned bits and written in groups of seven, lowest first, with the high
// bit set on all but its last byte. A checksum added at the end is one more such number; decode
// tests it against the values before it and leaves it out of the result. The read calls then move
// through the decoded values in order, and a new decode starts again at the front.
std::string encodedBytes(const std::vector<int>& values)
{
    IntListEncoder encoder;
    for (int value : values)
        encoder.add(value);
    return encoder.bytes();
}

} // namespace

TEST(IntListEncoder, ValuesBecomeBase128Numbers)
{
    // 300 is 2 * 128 + 44, so it gives 44 with the high bit set (0xac), then 2. For -1, four bytes
    // take 28 one bits and the fifth the remaining four (0x0f). INT_MIN has bit 31 alone, which is
    // bit 3 of the fifth byte (0x08). The zero byte needs the counted constructor, since a literal
    // would end at it.
    const struct { int value; std::string bytes; } cases[] = {
        {0, std::string(1, '\0')},
        {127, "\x7f"},
        {128, "\x80\x01"},
        {300, "\xac\x02"},
        {16384, "\x80\x80\x01"},
        {-1, "\xff\xff\xff\xff\x0f"},
        {INT_MIN, "\x80\x80\x80\x80\x08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, encodedBytes({c.value})) << c.value;
}

TEST(IntListEncoder, EmptyListsAndTheChecksum)
{
    IntListEncoder empty;
    // Without addChecksum nothing is written, not even a zero.
    EXPECT_EQ("", empty.toBase64());

    IntListEncoder onlyChecksum;
    onlyChecksum.addChecksum();
    EXPECT_EQ(std::string(1, '\0'), onlyChecksum.bytes());

    IntListEncoder list;
    list.add(1);
    list.add(2);
    list.add(3);
    list.addChecksum();
    EXPECT_EQ("\x01\x02\x03\x06", list.bytes());
    // Four bytes are one full group of three and a single byte, hence the two "=" at the end.
    EXPECT_EQ("AQIDBg==", list.toBase64());
    // An append after taking the text is encoded again.
    list.add(4);
    // The 4 lands behind the checksum 6, which is neither moved nor recomputed, so addChecksum
    // belongs after the last value.
    EXPECT_EQ("\x01\x02\x03\x06\x04", list.bytes());
}

TEST(IntListEncoder, ChecksumIsTheWrappingSumModulo123)
{
    EXPECT_EQ(0, intListChecksum({}));
    EXPECT_EQ(0, intListChecksum({123}));
    EXPECT_EQ(1, intListChecksum({100, 24}));
    EXPECT_EQ(6, intListChecksum({1, 2, 3}));
    // 0xFFFFFFFF + 2 wraps to 1.
    EXPECT_EQ(1, intListChecksum({-1, 2}));
    // 0xFFFFFFFF = 34918433 * 123 + 36.
    EXPECT_EQ(36, intListChecksum({-1}));
    // INT_MAX twice is 0xFFFFFFFE, too big for an int but not for 32 unsigned bits.
    for (int big : {1000, 65535, INT_MAX, -5})
        EXPECT_LT(intListChecksum({big, big}), 123);
}

TEST(IntListEncoder, ArraysVectorsBlocksAndTexts)
{
    IntListEncoder encoder;
    const int array[] = {7, 8};
    encoder.addArray(array, 2);
    encoder.addVector({9});
    const unsigned char block[16] = {0, 0, 0, 1, 0x12, 0x34, 0x56, 0x78, 0xff, 0xff, 0xff, 0xff, 0, 0, 1, 0};
    encoder.addBlock16(block);
    encoder.addText(L"ab");
    encoder.addText(L"");
    encoder.addText(L"\U0001F600");
    // Arrays and vectors put their count first (2, then 1). The block is four big-endian words
    // without a count, its last bytes 0, 0, 1, 0 giving 256. Texts have no count either, and an
    // empty one adds nothing. U+1F600 becomes a UTF-16 pair: 0xF600 remains after taking off
    // 0x10000, its upper bits 0x3D give 0xD83D and its lower ten 0x200 give 0xDE00.
    const std::vector<int> expected = {2, 7, 8, 1, 9, 1, 0x12345678, -1, 256, 97, 98, 0xD83D, 0xDE00};
    EXPECT_EQ(expected, encoder.values());
}

TEST(IntListDecoder, RoundTripsWhatTheEncoderWrites)
{
    IntListEncoder encoder;
    // The values lie on both sides of the step from one byte to two, and reach the five-byte
    // numbers.
    encoder.addVector({0, 127, 128, 300, 16384, -1, INT_MAX, INT_MIN});
    encoder.add(555);
    encoder.addChecksum();

    IntListDecoder decoder;
    ASSERT_TRUE(decoder.decode(encoder.toBase64()));
    std::vector<int> values;
    EXPECT_TRUE(decoder.readVector(&values));
    EXPECT_EQ((std::vector<int>{0, 127, 128, 300, 16384, -1, INT_MAX, INT_MIN}), values);
    unsigned last = 0;
    EXPECT_TRUE(decoder.next(last));
    EXPECT_EQ(555u, last);
    // The checksum is not handed out as a value, so the list ends after 555.
    EXPECT_FALSE(decoder.next(last));
}

TEST(IntListDecoder, RefusesWrongOrMissingChecksumsAndOverlongNumbers)
{
    IntListDecoder decoder;
    EXPECT_FALSE(decoder.decode(""));
    EXPECT_TRUE(decoder.decode("AA=="));   // a lone checksum 0: an empty list
    EXPECT_TRUE(decoder.values().empty());
    // 1 + 2 + 3 is 6, not 7.
    EXPECT_FALSE(decoder.decode(base64Encode("\x01\x02\x03\x07", '=')));
    // The values stay as read.
    EXPECT_EQ((std::vector<int>{1, 2, 3}), decoder.values());

    // Five bytes carry 32 bits at most: a sixth byte, or bits beyond 32 in
    // the fifth, make the text invalid.
    const std::string sixBytes = std::string("\x80\x80\x80\x80\x80\x01", 6) + std::string(1, '\0');
    // With the excess bits dropped the number would be 0 and match the checksum 0, so it is the
    // length that gets this refused.
    EXPECT_FALSE(decoder.decode(base64Encode(sixBytes, '=')));
    // Four bytes carry 28 bits, which leaves room for four in the fifth; 0x1f sets a fifth one.
    const std::string wideFifth = std::string("\xff\xff\xff\xff\x1f", 5);
    EXPECT_FALSE(decoder.decode(base64Encode(wideFifth + "\x01", '=')));
    // The largest five-byte number is the value -1.
    IntListDecoder largest;
    std::string full = "\xff\xff\xff\xff\x0f";
    // 36 is the checksum of -1 and, being below 128, fits one byte.
    full += static_cast<char>(36);
    ASSERT_TRUE(largest.decode(base64Encode(full, '=')));
    EXPECT_EQ(std::vector<int>{-1}, largest.values());
}

TEST(IntListDecoder, DropsANumberCutShortAtTheEnd)
{
    // 1, 2, checksum 3, then a number whose last byte is missing.
    IntListDecoder decoder;
    // Once the unfinished number is dropped, 3 is the last whole one and serves as the checksum of
    // 1 and 2.
    ASSERT_TRUE(decoder.decode(base64Encode("\x01\x02\x03\x80\x80", '=')));
    EXPECT_EQ((std::vector<int>{1, 2}), decoder.values());
}

TEST(IntListDecoder, ReadArrayAndReadVectorCheckTheirCounts)
{
    IntListEncoder encoder;
    const int three[] = {4, 5, 6};
    encoder.addArray(three, 3);
    encoder.addChecksum();
    IntListDecoder decoder;
    ASSERT_TRUE(decoder.decode(encoder.toBase64()));

    int values[3] = {-7, -7, -7};
    // The stored count is 3, so asking for 2 fails before anything is written to the array.
    EXPECT_FALSE(decoder.readArray(values, 2));
    EXPECT_EQ(-7, values[0]);
    unsigned next = 0;
    ASSERT_TRUE(decoder.next(next));
    EXPECT_EQ(4u, next) << "the count is consumed, no value is";

    // Decoding again puts the reading position back at the count.
    ASSERT_TRUE(decoder.decode(encoder.toBase64()));
    EXPECT_TRUE(decoder.readArray(values, 3));
    EXPECT_EQ(6, values[2]);
    // Nothing left: a count of 0 cannot be read.
    EXPECT_FALSE(decoder.readArray(values, 0));

    // A count of 5 over three values: those present, then 0, and false.
    IntListEncoder shortList;
    // The count is added by hand so that it can be wrong. The checksum covers the sum (8) and not
    // the counts, so decode still accepts the list.
    shortList.add(5);
    shortList.add(1);
    shortList.add(2);
    shortList.addChecksum();
    ASSERT_TRUE(decoder.decode(shortList.toBase64()));
    int five[5] = {-1, -1, -1, -1, -1};
    EXPECT_FALSE(decoder.readArray(five, 5));
    EXPECT_EQ(1, five[0]);
    EXPECT_EQ(2, five[1]);
    EXPECT_EQ(0, five[2]);
    EXPECT_EQ(0, five[4]);

    // A count far beyond the data does not size the vector.
    IntListEncoder huge;
    huge.add(INT_MAX);
    huge.add(9);
    huge.addChecksum();
    ASSERT_TRUE(decoder.decode(huge.toBase64()));
    std::vector<int> vector;
    // The vector receives the one value present, and false reports that the count was not met.
    EXPECT_FALSE(decoder.readVector(&vector));
    EXPECT_EQ(std::vector<int>{9}, vector);

    EXPECT_TRUE(decoder.decode("AA=="));
    // An empty list has no count to read, which differs from a stored count of 0.
    EXPECT_FALSE(decoder.readVector(&vector));
}
