/*
 * Keeps one count of failures and the text of the first one for the whole process, both behind one
 * mutex. Noting a failure adds to the count, marking resets both, and the getters return copies
 * taken under the lock.
 */
#include "platform/shim/image/PictureLog.h"

#include "platform/shim/net/ShownAddress.h"

#include <mutex>

namespace tesvara::shim {

namespace {

struct Log {
    std::mutex mutex;
    uint64_t failures = 0;
    std::string first;
};

Log& log()
{
    static Log* instance = new Log;
    return *instance;
}

} // namespace

void PictureLog::noteFailure(const std::string& url, const std::string& cause)
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    // The count rises for each failure, but only the one that finds it at 0 writes the text.
    if (l.failures++ != 0)
        return;
    l.first = shownAddress(url) + ": " + cause;
}

void PictureLog::mark()
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.failures = 0;
    l.first.clear();
}

uint64_t PictureLog::failuresSinceMark()
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.failures;
}

std::string PictureLog::firstFailureSinceMark()
{
    Log& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.first;
}

} // namespace tesvara::shim
