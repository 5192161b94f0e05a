#include "core/utils/Base64.h"

namespace tesvara {

namespace {

constexpr char base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Marks a byte that carries no sextet; pad characters are such bytes too.
constexpr unsigned char noSextet = 65;

// Constant-initialised, so coding works during other files' start-up too.
struct ReverseTable
{
    constexpr ReverseTable() : sextet()
    {
        for (int i = 0; i < 256; ++i)
            sextet[i] = noSextet;
        for (int i = 0; i < 64; ++i)
            sextet[static_cast<unsigned char>(base64Alphabet[i])] = static_cast<unsigned char>(i);
    }
    unsigned char sextet[256];
};

constexpr ReverseTable reverseTable;

// Advances past bytes outside the alphabet; false when the text ends first.
bool nextSextet(const std::string& text, size_t& pos, unsigned& sextet)
{
    while (pos < text.size()) {
        unsigned char value = reverseTable.sextet[static_cast<unsigned char>(text[pos++])];
        if (value != noSextet) {
            sextet = value;
            return true;
        }
    }
    return false;
}

} // namespace

std::string base64EncodeBytes(const unsigned char* bytes, size_t count, char pad)
{
    std::string out;
    out.reserve(count * 2);
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        unsigned b1 = bytes[i], b2 = bytes[i + 1], b3 = bytes[i + 2];
        out += base64Alphabet[b1 >> 2];
        out += base64Alphabet[((b1 & 0x03) << 4) | (b2 >> 4)];
        out += base64Alphabet[((b2 & 0x0f) << 2) | (b3 >> 6)];
        out += base64Alphabet[b3 & 0x3f];
    }
    if (count - i == 1) {
        unsigned b1 = bytes[i];
        out += base64Alphabet[b1 >> 2];
        out += base64Alphabet[(b1 & 0x03) << 4];
        out += pad;
        out += pad;
    } else if (count - i == 2) {
        unsigned b1 = bytes[i], b2 = bytes[i + 1];
        out += base64Alphabet[b1 >> 2];
        out += base64Alphabet[((b1 & 0x03) << 4) | (b2 >> 4)];
        out += base64Alphabet[(b2 & 0x0f) << 2];
        out += pad;
    }
    return out;
}

std::string base64Encode(const std::string& bytes, char pad)
{
    return base64EncodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                             bytes.size(), pad);
}

std::string base64Decode(const std::string& text, char pad)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        unsigned s1, s2, s3, s4;
        if (!nextSextet(text, pos, s1) || !nextSextet(text, pos, s2))
            break;
        out += static_cast<char>((s1 << 2) | (s2 >> 4));
        // The pad only counts as the very first byte of the third or fourth
        // position; elsewhere it is skipped like any byte outside the alphabet.
        if (pos >= text.size() || text[pos] == pad || !nextSextet(text, pos, s3))
            break;
        out += static_cast<char>(((s2 & 0x0f) << 4) | (s3 >> 2));
        if (pos >= text.size() || text[pos] == pad || !nextSextet(text, pos, s4))
            break;
        out += static_cast<char>(((s3 & 0x03) << 6) | s4);
    }
    return out;
}

} // namespace tesvara
