#pragma once

#include "core/utils/ThreadQueue.h"
#include "platform/shim/base/KernelObject.h"

#include <boost/thread/thread.hpp>

#include <atomic>
#include <deque>

namespace tesvara {

// The program's own thread and its job queue. The thread loops for ever: it
// handles one window message when one is waiting, then runs every pending
// job, then waits for the queue event or any input to its message queue.
// Jobs are kept under the process-wide lock; the queue event is set only when
// the list goes from empty to one job.
class ThreadQueueIE : public ThreadQueue {
public:
    // The one instance, made by the first call; the program's thread runs
    // when it returns. Throws when the thread or its events cannot be made.
    static ThreadQueueIE* getInstance();

    void post(const Job& job) override;
    bool isQueueThread() override;
    ~ThreadQueueIE() override;
    void wake() override;

    // For tests: loop passes finished, times the queue event was set, and
    // program threads started in this process.
    unsigned long passCount() const { return passes_; }
    unsigned long queueEventSets() const { return queueEventSets_; }
    static int threadsStarted() { return threadsStarted_; }

private:
    ThreadQueueIE();
    void threadMain();
    void setQueueEvent();

    shim::HANDLE startEvent_ = nullptr;
    shim::HANDLE queueEvent_ = nullptr;
    boost::thread thread_;
    std::deque<Job> pendingJobs_; // under processLock()
    std::atomic<unsigned> queueThreadId_{0};
    std::atomic<unsigned long> passes_{0};
    std::atomic<unsigned long> queueEventSets_{0};
    static std::atomic<int> threadsStarted_;
};

} // namespace tesvara
