/*
 * Gives a test run a private folder tree and points the process's home, XDG and temporary
 * variables into it. It must run before any code reads those variables, and the caller removes the
 * returned folder.
 */
#include "support/TestEnvironment.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tesvara::test {

std::string makeTestEnvironment(const std::string& root, const std::string& program)
{
    std::error_code error;
    std::filesystem::create_directories(root, error);
    // create_directories also returns false when root already exists, so the error code decides.
    if (error)
        return std::string();
    // Only the last part of the path is used, since slashes would name folders that do not exist:
    // "/build/tests/clips" gives a folder such as "clips-" and six random characters under root.
    const std::string name = std::filesystem::path(program).filename().string();
    std::string pattern = root + "/" + (name.empty() ? std::string("test") : name) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return std::string();
    const std::string folder = buffer.data();
    static const struct {
        const char* variable;
        const char* subfolder;
    } kFolders[] = {
        {"HOME", "home"},          {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"}, {"TMPDIR", "tmp"},         {"XDG_RUNTIME_DIR", "run"},
    };
    for (const auto& entry : kFolders) {
        const std::string path = folder + "/" + entry.subfolder;
        // The runtime folder must be the user's alone; the others are made
        // the same way, as a fresh account's would be.
        if (::mkdir(path.c_str(), 0700) != 0) {
            std::filesystem::remove_all(folder, error);
            return std::string();
        }
        ::setenv(entry.variable, path.c_str(), 1);
    }
    return folder;
}

} // namespace tesvara::test
