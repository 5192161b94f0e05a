#pragma once

#include <cstdint>

namespace tesvara {

// Whether the software rasteriser is the active renderer. Process-wide: once
// switched on it stays on for the life of the process, since pixel buffers
// made meanwhile are laid out for it. Written on the program's thread, read
// by the decoder thread.
bool isSoftwareRendering();
// A value of 0 leaves the flag as it is.
void setSoftwareRendering(int value);

// The smallest power of two not below n (n >= 1): the software rasteriser
// wants pixel buffers with power-of-two sides.
inline int64_t nextPowerOfTwo(int64_t n)
{
    int64_t power = 1;
    while (power < n)
        power <<= 1;
    return power;
}

} // namespace tesvara
