#pragma once

// The threads that draw one frame's horizontal bands side by side. The caller
// takes a share of the bands itself, so a pool of one thread runs everything
// on the caller and starts no thread at all.

#include <atomic>
#include <cfenv>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tesvara::shim {

class BandPool {
public:
    // `threads` counts the caller: 1 means no worker thread.
    explicit BandPool(int threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int threadCount() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls job(band) once for every band in 0..bands-1, spread over the
    // threads, and returns when all have returned. Workers run it in the
    // caller's floating-point environment (rounding, denormals), so a band
    // comes out the same on any thread. One caller at a time.
    void run(int bands, const std::function<void(int)>& job);

    // The threads this process may run on at once (its CPU affinity), at
    // least 1.
    static int machineThreads();

private:
    void work();
    void takeBands();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // Bumped (under mutex_) for every run; workers wait for a new value.
    std::atomic<uint64_t> generation_{0};
    std::atomic<bool> stopping_{false};
    int sleepers_ = 0;
    bool callerWaiting_ = false;

    // The current run; set before generation_ is bumped.
    const std::function<void(int)>* job_ = nullptr;
    int bands_ = 0;
    std::fenv_t environment_;
    std::atomic<int> nextBand_{0};
    // Workers that have not yet finished with the current run.
    std::atomic<int> busyWorkers_{0};
};

} // namespace tesvara::shim
