#pragma once

// Collects the site adapters' trace lines (SiteDiagnostics) written while it
// lives, from any thread, instead of letting them reach standard output:
//   test::SiteDiagnosticLines lines;
//   ...
//   EXPECT_EQ(expected, lines.taken());

#include "sites/SiteDiagnostics.h"

#include <mutex>
#include <string>
#include <vector>

namespace tesvara::test {

class SiteDiagnosticLines {
public:
    SiteDiagnosticLines()
    {
        SiteDiagnostics::setSinkForTesting([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~SiteDiagnosticLines() { SiteDiagnostics::setSinkForTesting(SiteDiagnostics::Sink()); }
    SiteDiagnosticLines(const SiteDiagnosticLines&) = delete;
    SiteDiagnosticLines& operator=(const SiteDiagnosticLines&) = delete;

    // The lines so far, which are then forgotten.
    std::vector<std::string> taken()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        out.swap(lines_);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace tesvara::test
