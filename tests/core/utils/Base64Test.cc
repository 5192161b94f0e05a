// test-labels: core-codings
#include "core/utils/Base64.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

struct Vector { std::string bytes; std::string text; };

// RFC 4648 section 10.
const Vector rfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

std::string withPad(std::string text, char pad)
{
    for (char& c : text)
        if (c == '=')
            c = pad;
    return text;
}

} // namespace

TEST(Base64, EncodesAndDecodesTheRfcVectorsWithEitherPad)
{
    for (char pad : {'=', '#'}) {
        for (const Vector& v : rfcVectors) {
            const std::string text = withPad(v.text, pad);
            EXPECT_EQ(base64Encode(v.bytes, pad), text) << v.bytes;
            EXPECT_EQ(base64Decode(text, pad), v.bytes) << text;
        }
    }
}

TEST(Base64, EveryByteValueRoundTrips)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    const std::string text = base64EncodeBytes(
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), '=');
    EXPECT_EQ(text.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(text.substr(text.size() - 8), "/P3+/w==");
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(base64Decode(text, '='), bytes);
}

TEST(Base64, DecodingSkipsBytesOutsideTheAlphabet)
{
    const struct { std::string text; std::string bytes; } cases[] = {
        {"Zm9v\r\nYmFy\r\n", "foobar"},
        {"Z\nm 9\tv", "foo"},
        {"Zm9vYg==\n", "foob"},
        {"\xffZm9v\x80", "foo"},
        {"=Zm9v", "foo"},        // a pad in the first position is just skipped
        {"Z=m9v", "foo"},        // ... and in the second
        {"Zm\n=9v", "foo"},      // only the first byte of a position can be the pad
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64Decode(c.text, '='), c.bytes) << c.text;
}

TEST(Base64, DecodingStopsAtThePad)
{
    EXPECT_EQ(base64Decode("Zg==Zm9v", '='), "f");
    EXPECT_EQ(base64Decode("Zm8=Zm9v", '='), "fo");
    EXPECT_EQ(base64Decode("Zg##Zm9v", '#'), "f");
    // With "#" as the pad, "=" is merely a byte outside the alphabet.
    EXPECT_EQ(base64Decode("Zg==Zm9v", '#'), "f\x06" "f\xf6");
}

TEST(Base64, ShortFinalGroups)
{
    EXPECT_EQ(base64Decode("Zm9vYg", '='), "foob");  // two characters: one byte
    EXPECT_EQ(base64Decode("Zm9vYmE", '='), "fooba"); // three characters: two bytes
    EXPECT_EQ(base64Decode("Zm9vY", '='), "foo");     // a single character: nothing
    EXPECT_EQ(base64Decode("\n\n", '='), "");
}
