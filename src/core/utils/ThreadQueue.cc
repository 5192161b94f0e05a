#include "core/utils/ThreadQueue.h"

namespace tesvara {

ThreadQueue::~ThreadQueue() = default;

void ThreadQueue::post(const Job& job)
{
    bool wasEmpty;
    {
        boost::mutex::scoped_lock lock(mutex_);
        wasEmpty = jobs_.empty();
        jobs_.push_back(job);
    }
    if (wasEmpty)
        wake();
}

void ThreadQueue::runPending()
{
    std::deque<Job> batch;
    {
        boost::mutex::scoped_lock lock(mutex_);
        batch.swap(jobs_);
    }
    for (Job& job : batch)
        job();
}

} // namespace tesvara
