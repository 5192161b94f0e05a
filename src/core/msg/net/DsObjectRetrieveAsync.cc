/*
 * Loads the stored objects on the worker thread and logs how long that took. The poll is posted to
 * the program's thread queue after the load has returned, so it cannot run ahead of it.
 */
#include "core/msg/net/DsObjectRetrieveAsync.h"

#include "core/msg/db/DsObjectDb.h"
#include "core/msg/poll/PollManager.h"
#include "core/utils/ThreadQueue.h"

#include <boost/bind/bind.hpp>

#include <chrono>

namespace tesvara {

void DsObjectRetrieveAsync::asyncCallback(const bool&)
{
    const auto start = std::chrono::steady_clock::now();
    DsObjectDb::getInstance()->loadAllObjects();
    TLOG_PERF << "DsObjectRetrieveAsync::asyncCallback time: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                     .count();
    // Ask for changes right after the cache is in.
    ThreadQueue::getInstance()->post(boost::bind(&PollManager::onTick, PollManager::getInstance()));
}

} // namespace tesvara
