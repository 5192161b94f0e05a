#pragma once

// Collects the log lines written while it lives, each tagged with the source
// file and line that wrote it:
//   test::LogLines log;
//   ...
//   EXPECT_TRUE(log.contains("[error] Bad Email Address "));
// The process-wide logger gets one destination the first time; lines written
// while no LogLines lives go nowhere.

#include "core/utils/logging/Logger.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara {
namespace test {

class LogLines {
public:
    LogLines()
    {
        static std::once_flag installed;
        std::call_once(installed, [] {
            getLogger().setTags(false, true);
            getLogger().addDestination([](const std::string& line) {
                std::lock_guard<std::mutex> lock(mutex());
                if (active())
                    active()->lines_.push_back(line);
            });
            getLogger().turnCacheOff();
        });
        std::lock_guard<std::mutex> lock(mutex());
        active() = this;
    }
    ~LogLines()
    {
        std::lock_guard<std::mutex> lock(mutex());
        active() = nullptr;
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return lines_;
    }
    // The lines that hold the text.
    std::vector<std::string> matching(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }
    bool contains(const std::string& text) const { return !matching(text).empty(); }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static LogLines*& active()
    {
        static LogLines* current = nullptr;
        return current;
    }

    std::vector<std::string> lines_;
};

// Debug lines pass while it lives.
class DebugLogging {
public:
    DebugLogging() : previous_(getLogLevelThreshold().exchange(0)) {}
    ~DebugLogging() { getLogLevelThreshold().store(previous_); }
    DebugLogging(const DebugLogging&) = delete;
    DebugLogging& operator=(const DebugLogging&) = delete;

private:
    int previous_;
};

} // namespace test
} // namespace tesvara
