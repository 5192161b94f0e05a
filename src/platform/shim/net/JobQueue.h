#pragma once

#include "platform/shim/base/WinTypes.h"
#include "platform/shim/net/BindStatusCallback.h"

#include <boost/function.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tesvara::shim {

// Jobs handed over by any thread, run by the thread that owns the queue when
// it asks for them: the callbacks' thread of a binding that has no message
// queue of its own (a synchronous download, a test).
class JobQueue {
public:
    // A poster for bindings. Jobs hold their bindings and bindings their
    // poster, so the poster holds the queue weakly: a queue left with jobs
    // still goes away, and later jobs are dropped.
    static Poster posterFor(const std::shared_ptr<JobQueue>& queue);

    void push(const boost::function<void()>& job);
    // Runs the next job, waiting for it up to the time (INFINITE waits for
    // ever); false when none came.
    bool runNext(DWORD milliseconds);
    // Runs jobs until done() holds; false when it does not, once the time
    // has passed and no job is waiting.
    bool runUntil(const std::function<bool()>& done, DWORD milliseconds);
    size_t pending();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<boost::function<void()>> jobs_;
};

} // namespace tesvara::shim
