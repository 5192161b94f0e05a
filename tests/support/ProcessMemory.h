#pragma once

// A process's memory and descriptor figures, as the kernel gives them: this
// process's own, or a child's by its id.

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace tesvara::test {

// A field of /proc/self/status (or of the process's) given in kB ("VmRSS",
// "VmHWM"), in bytes; 0 when there is none.
inline size_t processStatusBytes(const std::string& field, pid_t pid = 0)
{
    std::ifstream status(pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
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

// The descriptors the process has open now; 0 when it cannot be read.
inline size_t openDescriptors(pid_t pid)
{
    DIR* folder = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!folder)
        return 0;
    size_t count = 0;
    while (const dirent* entry = ::readdir(folder))
        count += entry->d_name[0] != '.';
    ::closedir(folder);
    return count;
}

} // namespace tesvara::test
