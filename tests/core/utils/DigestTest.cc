// test-labels: core-codings
#include "core/utils/Digest.h"

#include <gtest/gtest.h>

using namespace tesvara;

// Compares the digest helpers with fixed results: the hex writer on its own, then SHA-256 and
// HMAC-SHA-256, both of which return lower-case hex. Text and keys are wide strings that are
// hashed as UTF-8, while the HMAC message is passed as plain bytes.
TEST(Digest, LowerHexWritesTheHighHalfFirst)
{
    EXPECT_EQ(toLowerHex({}), L"");
    // 0x0f must keep its leading zero, and 0xa0 must read "a0", which swapped halves would turn
    // into "0a".
    EXPECT_EQ(toLowerHex({0x00, 0x0f, 0xa0, 0xff, 0x5c}), L"000fa0ff5c");
}

TEST(Digest, Sha256Vectors)
{
    const struct { std::wstring text; std::wstring hex; } cases[] = {
        {L"", L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {L"abc", L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {L"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         L"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Non-ASCII text is hashed as its UTF-8 bytes.
        {L"caf\u00e9 \u4e2d", L"a9482a7dcae6feb80be9e0a1ba47b979b8cd46c7e17ac8af8fc772eac448e247"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sha256Hex(c.text), c.hex);
}

TEST(Digest, HmacSha256Vectors)
{
    // Builds the 25 key bytes 0x01 to 0x19. Each is below 0x80, so its UTF-8 form is the same
    // single byte.
    std::wstring key4;
    for (wchar_t c = 1; c <= 25; ++c)
        key4 += c;
    // The message is a narrow string because it need not be text: fifty 0xcd bytes are not valid
    // UTF-8 and must reach the hash unchanged.
    const struct { std::wstring key; std::string message; std::wstring hex; } cases[] = {
        // RFC 4231 test cases 1, 2 and 4.
        {std::wstring(20, L'\x0b'), "Hi There",
         L"b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {L"Jefe", "what do ya want for nothing?",
         L"5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {key4, std::string(50, '\xcd'),
         L"82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        // A zero-length key.
        {L"", "", L"b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
        // The key is used as its UTF-8 bytes.
        {L"k\u00e9y", "msg", L"dfb31df97b5f271684bddd1ef8c3fee9898d7b4e4129c0e04c6f8f02a801a382"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hmacSha256Hex(c.key, c.message), c.hex);
}
