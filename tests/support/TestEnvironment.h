#pragma once

// The folders a test program runs in.

#include <string>

namespace tesvara::test {

// Makes a fresh folder for this run of a program under root (made if
// missing), named after the program, with the subfolders home, data, config,
// cache, tmp and run, and points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_CACHE_HOME, TMPDIR and XDG_RUNTIME_DIR at them. Returns the folder, or
// an empty string when it cannot be made.
std::string makeTestEnvironment(const std::string& root, const std::string& program);

} // namespace tesvara::test
