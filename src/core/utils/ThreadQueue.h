#pragma once

#include <boost/function.hpp>
#include <boost/thread/mutex.hpp>

#include <deque>

namespace tesvara {

typedef boost::function<void()> Job;

// The task queue of the program's thread: any thread posts a job, and the job
// runs later on that one thread, in posting order.
class ThreadQueue {
public:
    // An empty job is ignored.
    virtual void post(const Job& job);
    virtual bool isQueueThread() = 0;
    // Frees the pending jobs without running them.
    virtual ~ThreadQueue();
    // Makes the queue's thread look at its list.
    virtual void wake() = 0;

    // On the queue's thread: runs every job pending now; jobs posted meanwhile
    // wait for the next call. A job that throws is reported and the rest of
    // the batch still runs.
    void runPending();

    // The process-wide queue, created on first use (provided by the platform).
    static ThreadQueue* getInstance();

protected:
    // Runs one job; an exception it throws is reported on standard error.
    static void runJob(const Job& job);

    boost::mutex mutex_;
    std::deque<Job> jobs_;
};

} // namespace tesvara
