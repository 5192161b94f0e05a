/*
 * Turns messages from any thread into text lines for the destinations. write() queues them until
 * turnCacheOff() replays the queue in order, then passes them straight through. The public methods
 * take mutex_, while emit() and format() rely on their caller holding it, which also keeps the
 * line index and the order consistent.
 */
#include "core/utils/logging/Logger.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace tesvara {

void Logger::write(LogMessage&& message)
{
    boost::mutex::scoped_lock lock(mutex_);
    if (!caching_) {
        emit(message);
        return;
    }
    keptBytes_ += message.text.size();
    kept_.push_back(std::move(message));
    // Text sizes alone count toward the byte limit, and the newest message stays even if it
    // exceeds that limit by itself.
    while (kept_.size() > kMaxKeptMessages || (keptBytes_ > kMaxKeptBytes && kept_.size() > 1)) {
        keptBytes_ -= kept_.front().text.size();
        kept_.pop_front();
    }
}

void Logger::setTags(bool function, bool fileLine)
{
    boost::mutex::scoped_lock lock(mutex_);
    functionTag_ = function;
    fileLineTag_ = fileLine;
}

void Logger::addDestination(const Destination& destination)
{
    boost::mutex::scoped_lock lock(mutex_);
    destinations_.push_back(destination);
}

void Logger::turnCacheOff()
{
    boost::mutex::scoped_lock lock(mutex_);
    if (!caching_)
        return;
    caching_ = false;
    // The lock is held through the replay, so a message from another thread cannot get ahead of
    // the kept ones.
    for (const LogMessage& message : kept_)
        emit(message);
    kept_.clear();
    keptBytes_ = 0;
}

std::string Logger::format(const LogMessage& message)
{
    const time_t seconds = static_cast<time_t>(std::floor(message.time));
    struct tm local = {};
    localtime_r(&seconds, &local);
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "[%lu] [%02d:%02d:%02d] [T%lu] ", index_,
                  local.tm_hour, local.tm_min, local.tm_sec, message.thread);

    std::string line;
    if (functionTag_) {
        line += message.function;
        line += ' ';
    }
    if (fileLineTag_)
        line += message.fileLine;
    line += prefix;
    line += message.text;
    if (line.empty() || line.back() != '\n')
        line += '\n';
    return line;
}

void Logger::emit(const LogMessage& message)
{
    ++index_;
    if (destinations_.empty())
        return;
    const std::string line = format(message);
    // mutex_ is held here and is not recursive, so a destination must not call write() itself.
    for (const Destination& destination : destinations_)
        destination(line);
}

Logger& getLogger()
{
    static Logger* logger = nullptr;
    static std::once_flag once;
    // The logger is never deleted, so statements in static destructors can still use it.
    std::call_once(once, [] { logger = new Logger(); });
    return *logger;
}

std::atomic<int>& getLogLevelThreshold()
{
    static std::atomic<int> threshold{0};
    return threshold;
}

} // namespace tesvara
