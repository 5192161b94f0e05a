#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tesvara::shim {

// Reads a regular file of at most maxBytes; false for anything else (a
// missing file, a folder, a device, a pipe, a larger file).
bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<char>& bytes);

} // namespace tesvara::shim
