/*
 * Passes jobs from posting threads to the thread that calls runNext() or runUntil(), in the order
 * they were pushed. push() appends under the mutex and then signals; runNext() takes one job off
 * the front, and runUntil() repeats that, testing its condition before each job.
 */
#include "platform/shim/net/JobQueue.h"

#include <chrono>

namespace tesvara::shim {

Poster JobQueue::posterFor(const std::shared_ptr<JobQueue>& queue)
{
    std::weak_ptr<JobQueue> weak = queue;
    return [weak](const boost::function<void()>& job) {
        if (const auto alive = weak.lock())
            alive->push(job);
    };
}

void JobQueue::push(const boost::function<void()>& job)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(job);
    }
    ready_.notify_all();
}

bool JobQueue::runNext(DWORD milliseconds)
{
    boost::function<void()> job;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto ready = [this] { return !jobs_.empty(); };
        if (milliseconds == INFINITE)
            ready_.wait(lock, ready);
        else if (!ready_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
            return false;
        job = jobs_.front();
        jobs_.pop_front();
    }
    // Runs with the mutex released, so the job can itself call push() or pending() without
    // deadlocking.
    job();
    return true;
}

bool JobQueue::runUntil(const std::function<bool()>& done, DWORD milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        DWORD left = INFINITE;
        // The wait shrinks as jobs run: of 100 ms, a job that took 30 leaves at most 70.
        if (milliseconds != INFINITE) {
            const auto now = std::chrono::steady_clock::now();
            left = now >= deadline ? 0
                                   : static_cast<DWORD>(
                                         std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        }
        // Jobs already waiting still run after the time has passed.
        if (!runNext(left))
            return done();
    }
    return true;
}

size_t JobQueue::pending()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

} // namespace tesvara::shim
