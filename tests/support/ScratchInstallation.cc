#include "support/ScratchInstallation.h"

#include "support/Fixtures.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace tesvara::test {

ScratchInstallation::ScratchInstallation(const std::string& configXml)
{
    namespace fs = boost::filesystem;
    boost::system::error_code error;
    for (fs::directory_iterator it(TESVARA_OUTPUT_DIR, error), end; !error && it != end; it.increment(error)) {
        const fs::path& from = it->path();
        // Its own configuration, never written through a link into the
        // output folder's.
        if (from.filename() == "config.xml")
            continue;
        const std::string to = dir_.file(from.filename().string());
        if (fs::is_directory(from)) {
            EXPECT_EQ(::symlink(from.c_str(), to.c_str()), 0) << to;
            continue;
        }
        // The host finds the module beside its own file, whose path a
        // symbolic link would give as the output folder's.
        if (::link(from.c_str(), to.c_str()) != 0) {
            boost::system::error_code copyError;
            fs::copy_file(from, to, copyError);
            EXPECT_FALSE(copyError) << to << ": " << copyError.message();
        }
    }
    EXPECT_FALSE(error) << TESVARA_OUTPUT_DIR << ": " << error.message();
    std::ofstream(dir_.file("config.xml")) << configXml;
}

} // namespace tesvara::test
