/*
 * Computes MD5 digests of data that may arrive in pieces. init sets the starting state, update
 * counts the bits and runs transform on every full 64-byte block while keeping the remainder in
 * the buffer, and final pads, adds the length and writes the result. hashString and hashFile run
 * this sequence on a context of their own and pass the digest to toHex. final leaves the context
 * zeroed, so it needs init before it is used again.
 */
#include "test/Md5.h"

#include <cstdio>
#include <cstring>

namespace tesvara {

namespace {

// 16 bytes of state, 8 of count and 64 of buffer, with no gaps between them.
static_assert(sizeof(Md5Context) == 88, "the reference layout");

// One set bit, then zeros. 64 bytes are enough, since final asks for at most 120 - 56 = 64.
const unsigned char padding[64] = {0x80};

// n must lie between 1 and 31, as a shift by 32 is undefined; the steps below use 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
// Picks bit by bit: y where x is set, z where it is not.
inline uint32_t f(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
// The same choice with z as the selector: x where z is set, otherwise y.
inline uint32_t g(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t h(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t i(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// The mixing function is a template argument, so it is fixed at compile time and can be inlined.
// Only a changes, and the sums wrap modulo 2^32 as the algorithm requires.
template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a += Fn(b, c, d) + x + ac;
    a = rotateLeft(a, s) + b;
}

} // namespace

void Md5::init(Md5Context& context)
{
    context.count[0] = context.count[1] = 0;
    // The starting values fixed by RFC 1321; stored low byte first, they read 01 23 45 67 89 ab cd
    // ef and then back down.
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
}

void Md5::update(Md5Context& context, const unsigned char* input, size_t length)
{
    // The number of bytes waiting in the buffer follows from the bit count: after 70 bytes the
    // count is 560, and 560 >> 3 = 70 leaves 6 modulo 64.
    size_t index = (context.count[0] >> 3) & 0x3F;
    // Joining the two words lets a carry from the low one reach the high one.
    const uint64_t bits = (uint64_t(context.count[1]) << 32 | context.count[0]) + (uint64_t(length) << 3);
    context.count[0] = static_cast<uint32_t>(bits);
    context.count[1] = static_cast<uint32_t>(bits >> 32);

    const size_t partLength = 64 - index;
    size_t done = 0;
    // With 6 bytes waiting and 130 arriving, 58 complete the buffer, one block of 64 is taken
    // straight from the input, and the last 8 go to the start of the buffer.
    if (length >= partLength) {
        std::memcpy(&context.buffer[index], input, partLength);
        transform(context.state, context.buffer);
        for (done = partLength; done + 63 < length; done += 64)
            transform(context.state, &input[done]);
        index = 0;
    }
    // Skipped when nothing remains, so a call with length 0 does not touch the input.
    if (length > done)
        std::memcpy(&context.buffer[index], &input[done], length - done);
}

void Md5::final(unsigned char digest[16], Md5Context& context)
{
    unsigned char bits[8];
    // The length must be saved before padding, because update counts the padding bytes too.
    encode(bits, context.count, 8);
    const size_t index = (context.count[0] >> 3) & 0x3F;
    // Brings the total to 56 modulo 64, leaving room for the 8 length bytes. With 3 bytes waiting
    // the padding is 53; with 60 there is no room left, so 60 bytes run into another block.
    const size_t padLength = index < 56 ? 56 - index : 120 - index;
    update(context, padding, padLength);
    // Completes a block, so transform has run on everything before the state is read.
    update(context, bits, 8);
    encode(digest, context.state, 16);
    // Leave nothing of the input behind.
    volatile unsigned char* wipe = reinterpret_cast<volatile unsigned char*>(&context);
    // The writes are volatile because a compiler may drop a plain memset on an object that is not
    // read again.
    for (size_t k = 0; k < sizeof context; ++k)
        wipe[k] = 0;
}

void Md5::transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    // Builds the words from single bytes, so the result does not depend on the machine's byte
    // order.
    decode(x, block, 64);

    // The arguments rotate so that each step changes another of the four variables. The first
    // round takes the words in order.
    step<f>(a, b, c, d, x[0], 7, 0xd76aa478);
    step<f>(d, a, b, c, x[1], 12, 0xe8c7b756);
    step<f>(c, d, a, b, x[2], 17, 0x242070db);
    step<f>(b, c, d, a, x[3], 22, 0xc1bdceee);
    step<f>(a, b, c, d, x[4], 7, 0xf57c0faf);
    step<f>(d, a, b, c, x[5], 12, 0x4787c62a);
    step<f>(c, d, a, b, x[6], 17, 0xa8304613);
    step<f>(b, c, d, a, x[7], 22, 0xfd469501);
    step<f>(a, b, c, d, x[8], 7, 0x698098d8);
    step<f>(d, a, b, c, x[9], 12, 0x8b44f7af);
    step<f>(c, d, a, b, x[10], 17, 0xffff5bb1);
    step<f>(b, c, d, a, x[11], 22, 0x895cd7be);
    step<f>(a, b, c, d, x[12], 7, 0x6b901122);
    step<f>(d, a, b, c, x[13], 12, 0xfd987193);
    step<f>(c, d, a, b, x[14], 17, 0xa679438e);
    step<f>(b, c, d, a, x[15], 22, 0x49b40821);

    // The second round starts at word 1 and moves on by 5 modulo 16: 1, 6, 11, 0.
    step<g>(a, b, c, d, x[1], 5, 0xf61e2562);
    step<g>(d, a, b, c, x[6], 9, 0xc040b340);
    step<g>(c, d, a, b, x[11], 14, 0x265e5a51);
    step<g>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    step<g>(a, b, c, d, x[5], 5, 0xd62f105d);
    step<g>(d, a, b, c, x[10], 9, 0x02441453);
    step<g>(c, d, a, b, x[15], 14, 0xd8a1e681);
    step<g>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    step<g>(a, b, c, d, x[9], 5, 0x21e1cde6);
    step<g>(d, a, b, c, x[14], 9, 0xc33707d6);
    step<g>(c, d, a, b, x[3], 14, 0xf4d50d87);
    step<g>(b, c, d, a, x[8], 20, 0x455a14ed);
    step<g>(a, b, c, d, x[13], 5, 0xa9e3e905);
    step<g>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    step<g>(c, d, a, b, x[7], 14, 0x676f02d9);
    step<g>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // The third round starts at word 5 and moves on by 3 modulo 16.
    step<h>(a, b, c, d, x[5], 4, 0xfffa3942);
    step<h>(d, a, b, c, x[8], 11, 0x8771f681);
    step<h>(c, d, a, b, x[11], 16, 0x6d9d6122);
    step<h>(b, c, d, a, x[14], 23, 0xfde5380c);
    step<h>(a, b, c, d, x[1], 4, 0xa4beea44);
    step<h>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    step<h>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    step<h>(b, c, d, a, x[10], 23, 0xbebfbc70);
    step<h>(a, b, c, d, x[13], 4, 0x289b7ec6);
    step<h>(d, a, b, c, x[0], 11, 0xeaa127fa);
    step<h>(c, d, a, b, x[3], 16, 0xd4ef3085);
    step<h>(b, c, d, a, x[6], 23, 0x04881d05);
    step<h>(a, b, c, d, x[9], 4, 0xd9d4d039);
    step<h>(d, a, b, c, x[12], 11, 0xe6db99e5);
    step<h>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    step<h>(b, c, d, a, x[2], 23, 0xc4ac5665);

    // The fourth round starts at word 0 and moves on by 7 modulo 16.
    step<i>(a, b, c, d, x[0], 6, 0xf4292244);
    step<i>(d, a, b, c, x[7], 10, 0x432aff97);
    step<i>(c, d, a, b, x[14], 15, 0xab9423a7);
    step<i>(b, c, d, a, x[5], 21, 0xfc93a039);
    step<i>(a, b, c, d, x[12], 6, 0x655b59c3);
    step<i>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    step<i>(c, d, a, b, x[10], 15, 0xffeff47d);
    step<i>(b, c, d, a, x[1], 21, 0x85845dd1);
    step<i>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    step<i>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    step<i>(c, d, a, b, x[6], 15, 0xa3014314);
    step<i>(b, c, d, a, x[13], 21, 0x4e0811a1);
    step<i>(a, b, c, d, x[4], 6, 0xf7537e82);
    step<i>(d, a, b, c, x[11], 10, 0xbd3af235);
    step<i>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    step<i>(b, c, d, a, x[9], 21, 0xeb86d391);

    // Adding to the old state, not replacing it, chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// length counts output bytes and must be a multiple of 4; 0x67452301 is written as 01 23 45 67.
void Md5::encode(unsigned char* output, const uint32_t* input, size_t length)
{
    for (size_t k = 0, j = 0; j < length; ++k, j += 4) {
        output[j] = static_cast<unsigned char>(input[k] & 0xff);
        output[j + 1] = static_cast<unsigned char>((input[k] >> 8) & 0xff);
        output[j + 2] = static_cast<unsigned char>((input[k] >> 16) & 0xff);
        output[j + 3] = static_cast<unsigned char>((input[k] >> 24) & 0xff);
    }
}

// The reverse of encode; length counts input bytes, so 64 fill 16 words.
void Md5::decode(uint32_t* output, const unsigned char* input, size_t length)
{
    for (size_t k = 0, j = 0; j < length; ++k, j += 4)
        output[k] = uint32_t(input[j]) | (uint32_t(input[j + 1]) << 8) | (uint32_t(input[j + 2]) << 16)
            | (uint32_t(input[j + 3]) << 24);
}

std::string Md5::toHex(const unsigned char digest[16])
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (int k = 0; k < 16; ++k) {
        // High half first, so a byte of 0x0a gives "0a" and the text always has 32 digits.
        hex += digits[digest[k] >> 4];
        hex += digits[digest[k] & 0x0f];
    }
    return hex;
}

std::string Md5::hashString(const std::string& text)
{
    Md5Context context;
    init(context);
    update(context, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    unsigned char digest[16];
    final(digest, context);
    return toHex(digest);
}

std::string Md5::hashFile(const std::string& fileName)
{
    // Binary mode keeps Windows from translating line ends, which would change the digest.
    FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        return "-1";
    Md5Context context;
    init(context);
    unsigned char block[1024];
    size_t read;
    // fread returns 0 both at the end and on an error, so ferror has to tell them apart
    // afterwards.
    while ((read = std::fread(block, 1, sizeof block, file)) > 0)
        update(context, block, read);
    // A read that fails part-way (a folder, a device error) has no digest.
    const bool failed = std::ferror(file) != 0;
    // Closed after ferror, which needs the open stream, and before either return, so the handle is
    // not leaked.
    std::fclose(file);
    if (failed)
        return "-1";
    unsigned char digest[16];
    final(digest, context);
    return toHex(digest);
}

} // namespace tesvara
