#pragma once

#include <boost/filesystem.hpp>

#include <string>

namespace tesvara::test {

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir()
        : path_(boost::filesystem::temp_directory_path()
                / boost::filesystem::unique_path("tesvara-%%%%-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const boost::filesystem::path& path() const { return path_; }
    // Path of a name inside the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::wstring wideFile(const std::string& name) const { return (path_ / name).wstring(); }

private:
    boost::filesystem::path path_;
};

} // namespace tesvara::test
