#pragma once

// The process's own memory figures, as the kernel gives them.

#include <cstddef>
#include <fstream>
#include <string>

namespace tesvara::test {

// A field of /proc/self/status given in kB ("VmRSS", "VmHWM"), in bytes; 0
// when there is none.
inline size_t processStatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return static_cast<size_t>(std::stoull(line.substr(field.size() + 1))) << 10;
    return 0;
}

// Sets the peak the kernel keeps ("VmHWM") to what is resident now; false
// where the kernel does not let it be.
inline bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

} // namespace tesvara::test
