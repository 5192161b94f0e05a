#pragma once

#include <string>

namespace tesvara::test {

// Absolute path of a file under tests/fixtures.
inline std::string fixturePath(const std::string& name)
{
    return std::string(TESVARA_FIXTURES_DIR) + "/" + name;
}

} // namespace tesvara::test
