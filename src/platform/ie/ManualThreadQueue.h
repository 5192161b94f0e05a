#pragma once

#include "core/utils/ThreadQueue.h"

#include <boost/thread/condition_variable.hpp>

#include <atomic>
#include <cstddef>

namespace tesvara {

// The program's queue for tests: nothing runs a job until the test calls
// runPending or runUntilIdle on its own thread. While one exists,
// ThreadQueue::getInstance returns it, so code under test that posts (timers,
// loaders, workers) posts here. The thread that makes it is its queue thread.
class ManualThreadQueue : public ThreadQueue {
public:
    ManualThreadQueue();
    // Frees what is still pending and gives the process queue back.
    ~ManualThreadQueue() override;
    ManualThreadQueue(const ManualThreadQueue&) = delete;
    ManualThreadQueue& operator=(const ManualThreadQueue&) = delete;

    bool isQueueThread() override;
    void wake() override;

    // Times `wake` was called (posts to an empty list, and direct calls).
    unsigned long wakeCount() const { return wakes_; }
    size_t pendingCount();
    // Runs batches until nothing is pending, at most maxBatches of them (a
    // job that always posts again must not hang the test). Returns the
    // number of batches run.
    size_t runUntilIdle(size_t maxBatches = 1000);
    // Blocks until a job is pending, for jobs posted by other threads; false
    // when the real-time timeout passes first.
    bool waitForJobs(double timeoutSeconds);

    // The queue installed now, or null.
    static ThreadQueue* installed();

private:
    const unsigned queueThread_;
    ThreadQueue* previous_;
    std::atomic<unsigned long> wakes_{0};
    boost::condition_variable posted_;
};

} // namespace tesvara
