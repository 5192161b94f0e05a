#pragma once

// CPU time of the whole process, all its threads: frames per CPU-second
// compare two ways of drawing even on a machine others load.

#include <time.h>

namespace tesvara::bench {

inline double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

} // namespace tesvara::bench
