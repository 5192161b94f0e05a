#pragma once

#include "platform/shim/com/Apartment.h"
#include "platform/shim/base/WinTypes.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/thread.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace tesvara::host {

// The thread of one browser tab, with its own message queue: it runs the
// jobs handed to it in order, between the messages of its windows.
class TabThread : public shim::Apartment, public boost::enable_shared_from_this<TabThread> {
public:
    // Milliseconds a synchronous call waits for the tab.
    static constexpr shim::DWORD kCallMilliseconds = 20000;

    static boost::shared_ptr<TabThread> start();
    ~TabThread() override;

    // Runs job later on the thread, after the jobs posted before it. Dropped
    // once the thread is stopping: false then.
    bool post(const boost::function<void()>& job);

    bool isCurrentThread() const override;
    bool call(const boost::function<void()>& job) override;

    // Ends the message loop after the jobs already posted and waits for the
    // thread (which must not be the calling one). Calls fail from then on.
    void stop();
    // The same, waiting no longer than the deadline: a thread that has not
    // ended by then (a job that never returns) is left to end on its own.
    // Whether it ended.
    bool stop(std::chrono::steady_clock::time_point deadline);

private:
    TabThread() = default;

    void run();
    // Asks the message loop to end after the jobs already posted.
    void quit();
    // The jobs posted so far; empty once stopping.
    std::deque<boost::function<void()>> takeJobs();

    mutable std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable ended_;
    bool running_ = false;
    bool loopEnded_ = false;
    bool stopping_ = false;
    shim::DWORD threadId_ = 0;
    boost::thread::id id_;
    std::deque<boost::function<void()>> jobs_;
    boost::thread thread_;
};

} // namespace tesvara::host
