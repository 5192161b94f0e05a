#include "host/TabThread.h"

#include "platform/shim/msg/Messages.h"

#include <boost/make_shared.hpp>

#include <chrono>

namespace tesvara::host {

namespace {

// Posted to the thread itself: jobs are waiting.
constexpr shim::UINT kRunJobs = shim::WM_APP + 0x101;

// What a synchronous call and the tab share; the tab may finish the job
// after the caller gave up.
struct CallState {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

} // namespace

boost::shared_ptr<TabThread> TabThread::start()
{
    boost::shared_ptr<TabThread> tab(new TabThread);
    std::unique_lock<std::mutex> lock(tab->mutex_);
    // The thread holds the object until its loop has ended.
    tab->thread_ = boost::thread([tab]() mutable {
        tab->run();
        tab.reset();
    });
    tab->started_.wait(lock, [&] { return tab->running_; });
    return tab;
}

TabThread::~TabThread()
{
    // The last reference goes either on the thread itself, as its loop ends,
    // or elsewhere after that.
    if (thread_.joinable() && boost::this_thread::get_id() == thread_.get_id())
        thread_.detach();
    else if (thread_.joinable())
        thread_.join();
}

void TabThread::run()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threadId_ = shim::GetCurrentThreadId();
        id_ = boost::this_thread::get_id();
        // The first call makes the queue, before anyone posts to it.
        shim::MSG peeked;
        shim::PeekMessageW(&peeked, nullptr, 0, 0, 0);
        running_ = true;
    }
    started_.notify_all();
    shim::MSG message;
    while (shim::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!message.hwnd && message.message == kRunJobs) {
            for (const boost::function<void()>& job : takeJobs())
                job();
            continue;
        }
        shim::TranslateMessage(&message);
        shim::DispatchMessageW(&message);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    loopEnded_ = true;
    jobs_.clear();
    ended_.notify_all();
}

std::deque<boost::function<void()>> TabThread::takeJobs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<boost::function<void()>> jobs;
    jobs.swap(jobs_);
    return jobs;
}

bool TabThread::post(const boost::function<void()>& job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || stopping_)
        return false;
    const bool wake = jobs_.empty();
    jobs_.push_back(job);
    if (wake)
        shim::PostThreadMessageW(threadId_, kRunJobs, 0, 0);
    return true;
}

bool TabThread::isCurrentThread() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ && boost::this_thread::get_id() == id_;
}

bool TabThread::call(const boost::function<void()>& job)
{
    if (isCurrentThread()) {
        job();
        return true;
    }
    const auto state = boost::make_shared<CallState>();
    // Taken or refused in one step: a stop between a look and the post would
    // leave the caller waiting out the whole limit for a job that never runs.
    const bool taken = post([state, job] {
        job();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->finished.notify_all();
    });
    if (!taken)
        return false;
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->finished.wait_for(lock, std::chrono::milliseconds(kCallMilliseconds), [&] { return state->done; });
}

void TabThread::quit()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_ && running_) {
        // Jobs already posted still run; WM_QUIT comes after them.
        shim::PostThreadMessageW(threadId_, shim::WM_QUIT, 0, 0);
    }
    stopping_ = true;
}

void TabThread::stop()
{
    quit();
    if (thread_.joinable() && boost::this_thread::get_id() != thread_.get_id())
        thread_.join();
}

bool TabThread::stop(std::chrono::steady_clock::time_point deadline)
{
    quit();
    if (!thread_.joinable() || boost::this_thread::get_id() == thread_.get_id())
        return !thread_.joinable();
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ended = ended_.wait_until(lock, deadline, [this] { return loopEnded_; });
    }
    if (ended) {
        thread_.join();
        return true;
    }
    // The thread holds this object until its loop ends.
    thread_.detach();
    return false;
}

} // namespace tesvara::host
