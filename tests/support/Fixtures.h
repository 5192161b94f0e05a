#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace tesvara::test {

// Absolute path of a file under tests/fixtures.
inline std::string fixturePath(const std::string& name)
{
    return std::string(TESVARA_FIXTURES_DIR) + "/" + name;
}

// Absolute path of a committed installed file under data/.
inline std::string dataPath(const std::string& name)
{
    return std::string(TESVARA_DATA_DIR) + "/" + name;
}

// Absolute path of a file the build installs in its output folder, beside the
// module.
inline std::string outputPath(const std::string& name)
{
    return std::string(TESVARA_OUTPUT_DIR) + "/" + name;
}

// What a file holds, as it is; empty when it cannot be read.
inline std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tesvara::test
