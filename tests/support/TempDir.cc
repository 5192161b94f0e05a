/*
 * Makes a uniquely named folder that lives as long as its object, and changes one environment
 * variable for a scope. Both undo their work in the destructor, so ScopedEnv objects on the same
 * variable must end in reverse order of creation.
 */
#include "support/TempDir.h"

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tesvara::test {

TempDir::TempDir()
{
    std::string pattern = (boost::filesystem::temp_directory_path() / "tesvara-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable copy that ends in a null byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = buffer.data();
}

TempDir::~TempDir()
{
    boost::system::error_code ignored;
    boost::filesystem::remove_all(path_, ignored);
}

std::set<std::string> TempDir::names(const std::string& subfolder) const
{
    std::set<std::string> names;
    boost::system::error_code error;
    const std::string folder = subfolder.empty() ? path_ : file(subfolder);
    for (boost::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

std::string TempDir::read(const std::string& name) const
{
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ScopedEnv::ScopedEnv(const std::string& name, const char* value) : name_(name)
{
    // The old value is copied before the change, since setenv may invalidate the pointer.
    // hadValue_ tells an unset variable from an empty one, so the first is removed again and the
    // second put back.
    const char* old = std::getenv(name.c_str());
    hadValue_ = old != nullptr;
    if (old)
        oldValue_ = old;
    if (value)
        ::setenv(name.c_str(), value, 1);
    else
        ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (hadValue_)
        ::setenv(name_.c_str(), oldValue_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

} // namespace tesvara::test
