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
#include <utility>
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

    // Called on a worker between taking a new generation and checking for
    // the stop; set before the first run.
    void setWakeHookForTesting(std::function<void()> hook) { wakeHookForTesting_ = std::move(hook); }
    bool stoppingForTesting() const { return stopping_.load(std::memory_order_acquire); }

private:
    void work();
    // Claims and runs bands of the current run until none is left; a worker
    // takes on the caller's floating-point environment first.
    void takeBands(bool onWorker);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::atomic<bool> stopping_{false};
    int sleepers_ = 0;
    bool callerWaiting_ = false;

    // The run: generation (high 32 bits), band count (16) and next band to
    // claim (low 16). Bands are claimed by compare-and-swap, so a worker
    // that wakes late takes a band of the run that is current or none, and
    // the caller waits for the bands alone, never for a descheduled worker.
    std::atomic<uint64_t> run_{0};
    std::atomic<int> doneBands_{0};
    // Set before run_ names the run that uses them.
    const std::function<void(int)>* job_ = nullptr;
    std::fenv_t environment_;
    std::function<void()> wakeHookForTesting_;
};

} // namespace tesvara::shim
