#include "platform/shim/net/FeedLog.h"

#include <map>
#include <mutex>

namespace tesvara::shim {

namespace {

struct Log {
    std::mutex mutex;
    std::map<std::string, std::string> latest;
};

Log& log()
{
    static Log* instance = new Log;
    return *instance;
}

} // namespace

void FeedLog::noteTry(const std::string& feedUrl, const std::string& cause)
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.latest[feedUrl] = cause;
}

void FeedLog::mark()
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.latest.clear();
}

bool FeedLog::latestTry(const std::string& feedUrl, std::string& cause)
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    const auto found = l.latest.find(feedUrl);
    if (found == l.latest.end())
        return false;
    cause = found->second;
    return true;
}

} // namespace tesvara::shim
