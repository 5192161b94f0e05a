/*
 * Runs timer callbacks one at a time on a single thread, which the first added timer starts.
 * entries_ holds the live timers by id and heap_ orders them by deadline; both are changed under
 * mutex_. One condition variable carries the wake-ups for new timers, finished callbacks, and
 * requested and completed passes. A move of the test clock reaches catchUp through the clock
 * listener and blocks the mover until the thread has fired what is due.
 */
#include "platform/shim/time/MultimediaTimer.h"

#include "platform/shim/time/SystemClock.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace tesvara::shim {

namespace {

class TimerService {
public:
    static TimerService& instance()
    {
        // Never destroyed: the timer thread runs until the process ends.
        static TimerService* service = new TimerService;
        return *service;
    }

    UINT add(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        startThread();
        UINT id = nextId_++;
        // Zero is skipped when the ids wrap, because it means failure to callers of timeSetEvent
        // and "no callback running" in firing_.
        if (nextId_ == 0)
            nextId_ = 1;
        Entry entry;
        // Milliseconds become ticks of 100 ns: a delay of 20 gives 200000.
        entry.period = static_cast<int64_t>(delay) * 10000;
        entry.deadline = timerTicks() + entry.period;
        entry.periodic = (flags & TIME_PERIODIC) != 0;
        entry.synchronousKill = (flags & TIME_KILL_SYNCHRONOUS) != 0;
        entry.callback = callback;
        entry.user = user;
        entries_[id] = entry;
        heap_.insert(std::make_pair(entry.deadline, id));
        changed_.notify_all();
        return id;
    }

    MMRESULT remove(UINT id)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = entries_.find(id);
        if (it == entries_.end())
            return TIMERR_NOCANDO;
        bool synchronous = it->second.synchronousKill;
        // Pairs are found by deadline and id, so this needs the entry's current deadline and must
        // come before the entry is erased.
        heap_.erase(std::make_pair(it->second.deadline, id));
        entries_.erase(it);
        // A callback may kill its own timer: waiting on the timer thread would never end, since
        // firing_ is reset only after the callback returns.
        if (synchronous && std::this_thread::get_id() != thread_) {
            changed_.wait(lock, [&] { return firing_ != id; });
        }
        return TIMERR_NOERROR;
    }

    // After a move of the test clock: returns when every timer due by the
    // new time has fired.
    void catchUp()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A callback that moves the test clock arrives here on the timer thread, which cannot wait
        // for itself; the loop reads the new time once the callback returns.
        if (!started_ || std::this_thread::get_id() == thread_)
            return;
        // A pass that starts after this request sees the new time (which may
        // also lie before the old one, when a test sets the clock again).
        uint64_t wanted = ++wantedPass_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return donePass_ >= wanted; });
    }

private:
    struct Entry {
        int64_t deadline = 0;
        int64_t period = 0;
        bool periodic = false;
        bool synchronousKill = false;
        LPTIMECALLBACK callback = nullptr;
        DWORD_PTR user = 0;
    };

    TimerService()
    {
        addClockListener([this] { catchUp(); });
    }

    void startThread()
    {
        if (started_)
            return;
        std::thread worker([this] { run(); });
        // add holds the mutex here and run begins by taking it, so thread_ is set before any
        // callback can run.
        thread_ = worker.get_id();
        worker.detach();
        started_ = true;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            uint64_t pass = wantedPass_;
            int64_t now = timerTicks();
            if (!heap_.empty() && heap_.begin()->first <= now) {
                UINT id = heap_.begin()->second;
                heap_.erase(heap_.begin());
                Entry& entry = entries_[id];
                // Copied out because the entry is erased below for a one-shot timer, and remove
                // may erase a periodic one while the callback runs unlocked.
                LPTIMECALLBACK callback = entry.callback;
                DWORD_PTR user = entry.user;
                if (entry.periodic) {
                    // Counted from the old deadline, not from now, so late calls cause no drift.
                    // With a period of 10 ms and a clock step of 35 ms, the callback runs for 10,
                    // 20 and 30 before the pass ends.
                    entry.deadline += entry.period;
                    heap_.insert(std::make_pair(entry.deadline, id));
                } else {
                    entries_.erase(id);
                }
                // Set before the mutex is released, so a synchronous remove sees that this
                // callback is running.
                firing_ = id;
                lock.unlock();
                callback(id, 0, user, 0, 0);
                lock.lock();
                firing_ = 0;
                changed_.notify_all();
                continue;
            }
            // Reached only when nothing is due. Each callback restarts the loop, so a waiting
            // catchUp is released after the last due timer, not the first.
            donePass_ = pass;
            changed_.notify_all();
            if (wantedPass_ != pass)
                continue;
            // Negative means waiting for a notification alone: there is no timer, or the test
            // clock is active. Zero means the deadline has just passed, so the loop goes round at
            // once.
            int wait = heap_.empty() ? -1 : timerWaitMilliseconds(heap_.begin()->first);
            if (wait < 0)
                changed_.wait(lock);
            else if (wait > 0)
                changed_.wait_for(lock, std::chrono::milliseconds(wait));
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<UINT, Entry> entries_;
    std::set<std::pair<int64_t, UINT>> heap_;
    UINT nextId_ = 1;
    UINT firing_ = 0;
    bool started_ = false;
    std::thread::id thread_;
    uint64_t wantedPass_ = 0;
    uint64_t donePass_ = 0;
};

} // namespace

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size)
{
    if (!caps || size < sizeof(TIMECAPS))
        return MMSYSERR_INVALPARAM;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period)
{
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period)
{
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

UINT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    // A periodic timer with no delay would stay due forever, and its pass would never end.
    if (delay == 0 || !callback)
        return 0;
    return TimerService::instance().add(delay, callback, user, flags);
}

MMRESULT timeKillEvent(UINT timerId)
{
    return TimerService::instance().remove(timerId);
}

} // namespace tesvara::shim
