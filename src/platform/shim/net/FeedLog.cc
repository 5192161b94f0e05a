/*
 * Keeps two records behind one mutex: the latest cause for each feed address, and the set of
 * addresses shown as empty. A later successful try does not take an address out of that set; only
 * mark() does.
 */
#include "platform/shim/net/FeedLog.h"

#include <map>
#include <mutex>
#include <set>

namespace tesvara::shim {

namespace {

struct Log {
    std::mutex mutex;
    std::map<std::string, std::string> latest;
    std::set<std::string> shownEmpty;
};

Log& log()
{
    // Never deleted, so a thread still running at process exit can use it.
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

void FeedLog::noteShownEmpty(const std::string& feedUrl)
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.shownEmpty.insert(feedUrl);
}

void FeedLog::mark()
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.latest.clear();
    l.shownEmpty.clear();
}

bool FeedLog::latestTry(const std::string& feedUrl, std::string& cause)
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    const auto found = l.latest.find(feedUrl);
    // Here `cause` keeps the caller's value; a stored empty cause still returns true.
    if (found == l.latest.end())
        return false;
    cause = found->second;
    return true;
}

bool FeedLog::shownEmptySinceMark()
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    return !l.shownEmpty.empty();
}

} // namespace tesvara::shim
