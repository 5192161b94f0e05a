#pragma once

// The MD5 digest of RFC 1321 in the shape of its reference implementation:
// a context, init, update, final, the block transform and the little-endian
// encode and decode steps, with helpers that give the digest of a string or
// a file as 32 lower-case hexadecimal digits. MD5 is broken for security; it
// is kept as a developer utility only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tesvara {

struct Md5Context {
    uint32_t state[4];
    uint32_t count[2]; // length in bits, low word first
    unsigned char buffer[64];
};

class Md5 {
public:
    static void init(Md5Context& context);
    static void update(Md5Context& context, const unsigned char* input, size_t length);
    // Pads, appends the length, writes the digest and wipes the context.
    static void final(unsigned char digest[16], Md5Context& context);
    static void transform(uint32_t state[4], const unsigned char block[64]);
    static void encode(unsigned char* output, const uint32_t* input, size_t length);
    static void decode(uint32_t* output, const unsigned char* input, size_t length);

    static std::string toHex(const unsigned char digest[16]);
    // Every byte of the string, zero bytes included.
    static std::string hashString(const std::string& text);
    // "-1" when the file cannot be opened or read to its end.
    static std::string hashFile(const std::string& fileName);
};

} // namespace tesvara
