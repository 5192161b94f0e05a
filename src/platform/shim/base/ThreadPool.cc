/*
 * Runs queued functions on detached threads that are started on demand and then reused.
 * QueueUserWorkItem checks its arguments and hands the item to the one ThreadPool, where a worker
 * takes it from the front of the deque and calls it. One mutex guards the deque and the counters,
 * and two condition variables carry the signals: work has arrived, and nothing is left unfinished.
 */
#include "platform/shim/base/ThreadPool.h"

#include "platform/shim/base/LastError.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/ThreadMessageQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace tesvara::shim {

namespace {

struct WorkItem {
    LPTHREAD_START_ROUTINE function;
    void* context;
};

class ThreadPool {
public:
    // Never destroyed: detached workers wait on it until the process ends.
    static ThreadPool& instance()
    {
        static ThreadPool* pool = new ThreadPool;
        return *pool;
    }

    bool queue(const WorkItem& item)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(item);
        ++unfinished_;
        beginOutsideWork();
        // Each waiting item needs a worker of its own.
        if (items_.size() > static_cast<size_t>(idle_) && threads_ < kMaxPoolThreads) {
            try {
                std::thread(&ThreadPool::work, this).detach();
                ++threads_;
            } catch (const std::system_error&) {
                // With other workers alive the item can wait for one of them; with none it would
                // never run, so it is taken back and the caller is told.
                if (threads_ == 0) {
                    items_.pop_back();
                    --unfinished_;
                    endOutsideWork();
                    return false;
                }
            }
        }
        wanted_.notify_one();
        return true;
    }

    bool waitUntilDone(DWORD milliseconds)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto done = [this] { return unfinished_ == 0; };
        // Taken as a number, INFINITE would be a finite wait of about 49.7 days.
        if (milliseconds == INFINITE) {
            finished_.wait(lock, done);
            return true;
        }
        return finished_.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
    }

private:
    void work()
    {
        for (;;) {
            WorkItem item;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // A worker whose items used a message queue shows that queue
                // idle while it waits here, so that the process can be idle.
                const auto queue = ThreadMessageQueue::forThread(GetCurrentThreadId());
                if (items_.empty() && queue)
                    queue->enterWait(std::vector<int>());
                ++idle_;
                wanted_.wait(lock, [this] { return !items_.empty(); });
                --idle_;
                if (queue)
                    queue->leaveWait();
                item = items_.front();
                items_.pop_front();
            }
            // Called without the lock, so an item may itself queue further items.
            item.function(item.context);
            // Ended before the count drops, so that the outside work is over by the time
            // waitUntilDone sees zero.
            endOutsideWork();
            std::lock_guard<std::mutex> lock(mutex_);
            if (--unfinished_ == 0)
                finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wanted_;
    std::condition_variable finished_;
    std::deque<WorkItem> items_;
    int threads_ = 0;
    // Workers inside the wait. A notified one counts until it wakes, but its item is still in
    // items_ too, so the comparison in queue() holds: two idle workers and three waiting items
    // call for one more thread.
    int idle_ = 0;
    // Queued and running items together; an empty deque does not mean the last item has returned.
    int unfinished_ = 0;
};

} // namespace

BOOL QueueUserWorkItem(LPTHREAD_START_ROUTINE function, void* context, DWORD flags)
{
    if (!function || flags != WT_EXECUTEDEFAULT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ThreadPool::instance().queue(WorkItem{function, context})) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

bool waitForWorkItems(DWORD milliseconds)
{
    return ThreadPool::instance().waitUntilDone(milliseconds);
}

} // namespace tesvara::shim
