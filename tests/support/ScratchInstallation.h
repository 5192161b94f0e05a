#pragma once

// The built output folder again, in a scratch folder of its own: the host,
// the module and what is installed beside them, as hard links (a symbolic
// link for a folder, a copy where no link can be made), with a developer
// configuration "config.xml" of the test's choosing beside the module, as a
// user's installation has it.
//
//   ScratchInstallation installation("<Tesvara><Stats>...</Stats></Tesvara>");
//   runProgram({installation.host(), "--headless", "--open", url}, home.environment());

#include "support/TempDir.h"

#include <string>

namespace tesvara::test {

class ScratchInstallation {
public:
    // Fails the test that makes it when the folder cannot be made.
    explicit ScratchInstallation(const std::string& configXml);

    std::string host() const { return dir_.file("tesvara-host"); }
    std::string folder() const { return dir_.path(); }

private:
    TempDir dir_;
};

} // namespace tesvara::test
