// test-labels: selftest
#include "test/Md5.h"

#include "support/TempDir.h"

// Checks the Md5 functions from two sides: the fixed digests of the standard suite, and Crypto++
// as an independent reference for inputs chosen by length. Strings, files and the context left
// behind by a finished hash are covered. The reference and the test bytes come from small helpers
// below, so each comparison hashes the same bytes twice. The macro has to come before the md5
// header, which offers the Weak namespace used here only when it is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace tesvara;

namespace {

std::string referenceMd5(const std::string& bytes)
{
    CryptoPP::Weak::MD5 md5;
    std::string digest(CryptoPP::Weak::MD5::DIGESTSIZE, '\0');
    md5.CalculateDigest(reinterpret_cast<CryptoPP::byte*>(&digest[0]),
                        reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
    std::string hex;
    // The true argument pumps the whole digest through at once, and false asks for lower-case
    // digits. Each filter owns the one attached to it, so nothing here needs deleting.
    CryptoPP::StringSource(digest, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false));
    return hex;
}

std::string randomBytes(size_t size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a failing size can be reproduced.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // caller hashes the file. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(Md5, GivesTheRfc1321Suite)
{
    const struct { const char* text; const char* digest; } suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& entry : suite)
        EXPECT_EQ(entry.digest, Md5::hashString(entry.text)) << entry.text;
}

TEST(Md5, HashesTheWholeStringAcrossBlockEdges)
{
    // The length is passed explicitly because a hash that stopped at the zero byte would see only
    // "a".
    EXPECT_EQ(referenceMd5(std::string("a\0b", 3)), Md5::hashString(std::string("a\0b", 3)));
    // MD5 pads with one byte and an 8-byte length to a multiple of 64. So 55 bytes still fit one
    // block (55 + 1 + 8 = 64) while 56 need a second, and 119 fit two while 120 need a third.
    for (size_t size : {55, 56, 57, 63, 64, 65, 119, 120, 128})
        EXPECT_EQ(referenceMd5(std::string(size, 'x')), Md5::hashString(std::string(size, 'x'))) << size;
}

TEST(Md5, FinalWipesTheContext)
{
    Md5Context context;
    Md5::init(context);
    Md5::update(context, reinterpret_cast<const unsigned char*>("secret"), 6);
    unsigned char digest[16];
    Md5::final(digest, context);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&context);
    // Comparing whole strings checks the size of the context as well: anything but 88 bytes fails,
    // even if all of it is zero.
    EXPECT_EQ(std::string(88, '\0'), std::string(bytes, bytes + sizeof context));
}

TEST(Md5, HashesFiles)
{
    test::TempDir dir;
    EXPECT_EQ("-1", Md5::hashFile(dir.file("missing")));
    EXPECT_EQ("-1", Md5::hashFile(dir.path())) << "a folder opens but cannot be read";

    writeFile(dir.file("empty"), "");
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Md5::hashFile(dir.file("empty")));

    unsigned seed = 1;
    // The sizes sit just below, at and just above 1024 bytes, then at one mebibyte. Each gets its
    // own seed, so bytes left from the previous file could not pass for the new ones.
    for (size_t size : {size_t(1023), size_t(1024), size_t(1025), size_t(1) << 20}) {
        const std::string bytes = randomBytes(size, seed++);
        writeFile(dir.file("data"), bytes);
        EXPECT_EQ(referenceMd5(bytes), Md5::hashFile(dir.file("data"))) << size;
    }
}
