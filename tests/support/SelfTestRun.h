#pragma once

// Runs tesvara-selftest from the output folder with a fresh home and data
// folder, and an optional developer configuration:
//   test::SelfTestRun run;
//   EXPECT_EQ(0, run({"archiveTest"}));
//   run.output   // what the self-tests printed

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tesvara::test {

class SelfTestRun {
public:
    // The configuration's domains as XML elements inside "Tesvara".
    void setConfig(const std::string& domains)
    {
        std::ofstream(dir.file("config.xml")) << "<Tesvara>" << domains << "</Tesvara>";
        config_ = dir.file("config.xml");
    }

    int operator()(const std::vector<std::string>& names)
    {
        std::vector<std::string> arguments = {TESVARA_OUTPUT_DIR "/tesvara-selftest"};
        if (!config_.empty()) {
            arguments.push_back("--config");
            arguments.push_back(config_);
        }
        arguments.insert(arguments.end(), names.begin(), names.end());
        output.clear();
        return runProgram(arguments,
                          {{"HOME", dir.path()},
                           {"XDG_DATA_HOME", dir.path() + "/data"},
                           {"XDG_CONFIG_HOME", dir.path() + "/config"},
                           {"TMPDIR", dir.path()}},
                          &output);
    }

    TempDir dir;
    std::string output;

private:
    std::string config_;
};

// How often the part stands in the text, overlaps included.
inline size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace tesvara::test
