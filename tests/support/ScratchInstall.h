#pragma once

// The built program installed afresh in a folder of its own, so that a test
// can put a "config.xml" beside the module without touching the build's
// (which every other test reads). The host and the module are hard links:
// each finds its folder by its own path, which a symbolic link would lead
// back to the build. The other installed files are symbolic links.
//
//   ScratchInstall install;
//   ASSERT_TRUE(install.ready()) << install.error();
//   std::ofstream(install.file("config.xml")) << "<Tesvara>...</Tesvara>";
//   runProgram({install.host(), "--headless", ...}, home.environment());

#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace tesvara::test {

class ScratchInstall {
public:
    ScratchInstall()
    {
        namespace fs = std::filesystem;
        const fs::path built = outputPath("");
        std::error_code failed;
        for (const fs::directory_entry& entry : fs::directory_iterator(built, failed)) {
            const fs::path target = fs::path(folder_.path()) / entry.path().filename();
            const std::string name = entry.path().filename().string();
            if (name == "config.xml")
                continue;
            if (name == "tesvara-host" || name == "libtesvara.so")
                fs::create_hard_link(entry.path(), target, failed);
            else
                fs::create_symlink(entry.path(), target, failed);
            if (failed) {
                error_ = "cannot install " + name + " in " + folder_.path() + ": " + failed.message();
                return;
            }
        }
        if (failed)
            error_ = "cannot list " + built.string() + ": " + failed.message();
    }

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    std::string host() const { return folder_.file("tesvara-host"); }
    // A file beside the module.
    std::string file(const std::string& name) const { return folder_.file(name); }

private:
    TempDir folder_;
    std::string error_;
};

} // namespace tesvara::test
