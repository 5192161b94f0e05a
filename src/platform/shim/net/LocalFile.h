#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tesvara::shim {

// The path of a "file:" URL on this machine: "file:///path" or
// "file://localhost/path", percent-decoded. Empty for any other form (a
// remote host, a relative path, an encoded NUL).
std::string localPathFromFileUrl(const std::string& url);

// Reads a regular file of at most maxBytes; false for anything else (a
// missing file, a folder, a device, a pipe, a larger file).
bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<char>& bytes);

} // namespace tesvara::shim
