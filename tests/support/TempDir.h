#pragma once

// Scratch folders and environment changes for the life of a test.

#include <set>
#include <string>

namespace tesvara::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, or in a folder inside it (not "." and ".."),
    // in order.
    std::set<std::string> names(const std::string& subfolder = std::string()) const;
    // The bytes of a file in the folder; empty when it cannot be read.
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

// Sets (or, with a null value, unsets) an environment variable and restores it.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool hadValue_;
    std::string oldValue_;
};

} // namespace tesvara::test
