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
        if (milliseconds == INFINITE) {
            finished_.wait(lock, done);
            return true;
        }
        return finished_.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
    }

private:
    void work()
    {
        // The worker's message queue tells idle waits whether it is busy: it
        // shows idle only while the worker waits here for an item.
        const auto queue = ThreadMessageQueue::current();
        for (;;) {
            WorkItem item;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (items_.empty())
                    queue->enterWait(std::vector<int>());
                ++idle_;
                wanted_.wait(lock, [this] { return !items_.empty(); });
                --idle_;
                queue->leaveWait();
                item = items_.front();
                items_.pop_front();
            }
            // Busy from here on; a waiting item counted as outside work.
            endOutsideWork();
            item.function(item.context);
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
    int idle_ = 0;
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
