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

constexpr uint64_t bandMask = 0xFFFF;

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
        run_.store(((run_.load(std::memory_order_relaxed) >> 32) + 1) << 32, std::memory_order_release);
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
    bands = std::min<int>(bands, bandMask);
    bool wakeSleepers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        std::fegetenv(&environment_);
        doneBands_.store(0, std::memory_order_relaxed);
        const uint64_t generation = (run_.load(std::memory_order_relaxed) >> 32) + 1;
        run_.store(generation << 32 | uint64_t(bands) << 16, std::memory_order_release);
        wakeSleepers = sleepers_ > 0;
    }
    if (wakeSleepers)
        wake_.notify_all();

    takeBands(false);

    for (int i = 0; i < spinPolls && doneBands_.load(std::memory_order_acquire) < bands; ++i)
        relax();
    if (doneBands_.load(std::memory_order_acquire) < bands) {
        std::unique_lock<std::mutex> lock(mutex_);
        callerWaiting_ = true;
        done_.wait(lock, [&] { return doneBands_.load(std::memory_order_acquire) >= bands; });
        callerWaiting_ = false;
    }
}

void BandPool::takeBands(bool onWorker)
{
    uint64_t current = run_.load(std::memory_order_acquire);
    for (;;) {
        const int bands = static_cast<int>(current >> 16 & bandMask);
        const int band = static_cast<int>(current & bandMask);
        if (band >= bands)
            return;
        if (!run_.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
            continue;
        // The band is ours and not done, so the caller is still waiting and
        // job_ is this run's.
        if (onWorker)
            std::fesetenv(&environment_);
        (*job_)(band);
        if (doneBands_.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (callerWaiting_)
                done_.notify_one();
        }
        current = run_.load(std::memory_order_acquire);
    }
}

void BandPool::work()
{
    uint64_t seen = 0; // generation
    for (;;) {
        for (int i = 0; i < spinPolls && run_.load(std::memory_order_acquire) >> 32 == seen; ++i)
            relax();
        if (run_.load(std::memory_order_acquire) >> 32 == seen) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++sleepers_;
            wake_.wait(lock, [&] { return run_.load(std::memory_order_acquire) >> 32 != seen; });
            --sleepers_;
        }
        // The generation first, the stop after: the destructor sets stopping_
        // before it moves run_ on, so a worker that takes the stop generation
        // as seen also sees the stop. Read the other way round, a stop landing
        // between the reads would leave it asleep waiting for a later run.
        seen = run_.load(std::memory_order_acquire) >> 32;
        if (wakeHookForTesting_)
            wakeHookForTesting_();
        if (stopping_.load(std::memory_order_acquire))
            return;
        takeBands(true);
    }
}

} // namespace tesvara::shim
