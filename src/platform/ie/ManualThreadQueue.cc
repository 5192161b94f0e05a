/*
 * Keeps the most recently made queue in one process-wide atomic pointer, and lets a test wait for
 * jobs and run them in batches. A wake signals the condition that waitForJobs sleeps on.
 */
#include "platform/ie/ManualThreadQueue.h"

#include "platform/shim/msg/Messages.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace tesvara {

namespace {

std::atomic<ThreadQueue*> installedQueue{nullptr};

} // namespace

ManualThreadQueue::ManualThreadQueue()
    : queueThread_(shim::GetCurrentThreadId()), previous_(installedQueue.exchange(this))
{
}

ManualThreadQueue::~ManualThreadQueue()
{
    // Queues nest like a stack, so the one made last must be destroyed first.
    installedQueue.store(previous_);
}

ThreadQueue* ManualThreadQueue::installed()
{
    return installedQueue.load();
}

bool ManualThreadQueue::isQueueThread()
{
    return shim::GetCurrentThreadId() == queueThread_;
}

void ManualThreadQueue::wake()
{
    ++wakes_;
    // With the lock taken, a waiter that saw an empty list is already waiting, so it cannot miss
    // the notice.
    boost::mutex::scoped_lock lock(mutex_);
    posted_.notify_all();
}

size_t ManualThreadQueue::pendingCount()
{
    boost::mutex::scoped_lock lock(mutex_);
    return jobs_.size();
}

size_t ManualThreadQueue::runUntilIdle(size_t maxBatches)
{
    size_t batches = 0;
    while (batches < maxBatches && pendingCount() > 0) {
        runPending();
        ++batches;
    }
    return batches;
}

bool ManualThreadQueue::waitForJobs(double timeoutSeconds)
{
    boost::mutex::scoped_lock lock(mutex_);
    // The deadline is absolute, so early wake-ups do not extend it: 0.25 seconds is 250000
    // microseconds in total.
    auto deadline = boost::get_system_time()
        + boost::posix_time::microseconds(static_cast<long>(timeoutSeconds * 1e6));
    while (jobs_.empty()) {
        if (!posted_.timed_wait(lock, deadline))
            return !jobs_.empty();
    }
    return true;
}

} // namespace tesvara
