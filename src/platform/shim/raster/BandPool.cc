#include "platform/shim/raster/BandPool.h"

#include <algorithm>

#include <sched.h>

namespace tesvara::shim {

namespace {

// Polls before sleeping: the draws of a frame follow each other within
// microseconds, far less than waking a sleeping thread takes.
constexpr int spinPolls = 4000;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

BandPool::BandPool(int threads)
{
    for (int i = 1; i < threads; ++i)
        workers_.emplace_back([this] { work(); });
}

BandPool::~BandPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_.store(true, std::memory_order_release);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

int BandPool::machineThreads()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void BandPool::run(int bands, const std::function<void(int)>& job)
{
    if (bands <= 0)
        return;
    if (workers_.empty() || bands == 1) {
        for (int band = 0; band < bands; ++band)
            job(band);
        return;
    }
    bool wakeSleepers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        bands_ = bands;
        std::fegetenv(&environment_);
        nextBand_.store(0, std::memory_order_relaxed);
        busyWorkers_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
        wakeSleepers = sleepers_ > 0;
    }
    if (wakeSleepers)
        wake_.notify_all();

    takeBands();

    // Every worker reports back, even one that found no band left, so none
    // can still be reading this run's job when the next one starts.
    for (int i = 0; i < spinPolls && busyWorkers_.load(std::memory_order_acquire) > 0; ++i)
        relax();
    if (busyWorkers_.load(std::memory_order_acquire) > 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        callerWaiting_ = true;
        done_.wait(lock, [this] { return busyWorkers_.load(std::memory_order_acquire) == 0; });
        callerWaiting_ = false;
    }
}

void BandPool::takeBands()
{
    for (;;) {
        int band = nextBand_.fetch_add(1, std::memory_order_relaxed);
        if (band >= bands_)
            return;
        (*job_)(band);
    }
}

void BandPool::work()
{
    uint64_t seen = 0;
    for (;;) {
        for (int i = 0; i < spinPolls && generation_.load(std::memory_order_acquire) == seen; ++i)
            relax();
        uint64_t now = generation_.load(std::memory_order_acquire);
        if (now == seen) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++sleepers_;
            wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
            --sleepers_;
            now = generation_.load(std::memory_order_acquire);
        }
        if (stopping_.load(std::memory_order_acquire))
            return;
        seen = now;
        std::fesetenv(&environment_);
        takeBands();
        if (busyWorkers_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (callerWaiting_)
                done_.notify_one();
        }
    }
}

} // namespace tesvara::shim
