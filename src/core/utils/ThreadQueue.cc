#include "core/utils/ThreadQueue.h"

#include <exception>
#include <iostream>

namespace tesvara {

ThreadQueue::~ThreadQueue() = default;

void ThreadQueue::post(const Job& job)
{
    if (job.empty())
        return;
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
        runJob(job);
}

void ThreadQueue::runJob(const Job& job)
{
    // One failing job must not take the program's thread or the rest of its
    // batch down with it.
    try {
        job();
    } catch (const std::exception& e) {
        std::cerr << "ThreadQueue: a job failed: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "ThreadQueue: a job failed with an unknown exception" << std::endl;
    }
}

} // namespace tesvara
