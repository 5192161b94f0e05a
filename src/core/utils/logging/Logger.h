#pragma once

#include <boost/function.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace tesvara {

// One log statement's output and the tags taken when it was made.
struct LogMessage {
    std::string text;     // "[level word] message", UTF-8
    std::string fileLine; // source path relative to the tree, ':', line, ' '
    std::string function; // the function's signature
    unsigned long thread = 0;
    double time = 0;      // seconds since 1970, at the statement
};

// The process-wide logger. Until the logging set-up turns its cache off it
// keeps messages (the oldest are dropped beyond a bound); from then on each
// message is formatted into one line and handed to every destination, one
// line at a time under the logger's lock.
//
// A line reads: [function tag] [file-and-line tag] "[index] [hh:mm:ss]
// [Tthread] " text, and a line end unless the text ends with one. The index
// counts written lines from 1; the time is local.
class Logger {
public:
    typedef boost::function<void(const std::string& line)> Destination;

    static constexpr size_t kMaxKeptMessages = 10000;
    static constexpr size_t kMaxKeptBytes = 4u << 20;

    // Any thread.
    void write(LogMessage&& message);

    // The set-up, before turnCacheOff.
    void setTags(bool function, bool fileLine);
    void addDestination(const Destination& destination);
    // Writes the kept messages, then every later one as it comes.
    void turnCacheOff();

private:
    std::string format(const LogMessage& message);
    void emit(const LogMessage& message);

    boost::mutex mutex_;
    bool caching_ = true;
    std::deque<LogMessage> kept_;
    size_t keptBytes_ = 0;
    bool functionTag_ = false;
    bool fileLineTag_ = false;
    std::vector<Destination> destinations_;
    unsigned long index_ = 0;
};

Logger& getLogger();

// A statement of level L is written when the threshold is at most L. It is 0
// (everything passes) until the set-up has run.
std::atomic<int>& getLogLevelThreshold();

} // namespace tesvara
