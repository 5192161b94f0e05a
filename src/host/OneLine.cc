/*
 * Replaces bytes in a copy; the unsigned cast spares UTF-8 bytes, negative where char is signed.
 */
#include "host/OneLine.h"

namespace tesvara::host {

std::string oneLine(const std::string& text)
{
    std::string line = text;
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return line;
}

} // namespace tesvara::host
