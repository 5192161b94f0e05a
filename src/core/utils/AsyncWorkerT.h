#pragma once

#include "core/utils/logging/LogStatement.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/thread.hpp>

#include <deque>

namespace tesvara {

// One worker thread that drains a queue of items, handing each to the
// derived class's asyncCallback in posting order. The thread starts with the
// first post; the mutex guards only the queue and is never held while an
// item is handled, so post never waits for running work.
//
// The workers live for the whole process; stop() joins the thread for tests
// and benchmarks, which must see it end before they check or tear down.
template <class Item, class Derived>
class AsyncWorkerT {
public:
    virtual ~AsyncWorkerT() { stop(); }

    // Program's thread. Starts the worker on the first call; does nothing
    // once stopped.
    void post(const Item& item)
    {
        {
            boost::unique_lock<boost::recursive_mutex> lock(mutex_);
            if (stopping_)
                return;
            queue_.push_back(item);
            if (!started_) {
                started_ = true;
                try {
                    thread_ = boost::thread([this] { threadStartImpl(); });
                } catch (const boost::thread_resource_error& error) {
                    TLOG_ERROR << "AsyncWorkerT: no thread: " << error.what();
                    started_ = false;
                    queue_.clear();
                    return;
                }
            }
        }
        condition_.notify_one();
    }

    // Lets the item being handled finish, drops the queued ones and waits
    // for the thread to end. Later posts do nothing.
    void stop()
    {
        {
            boost::unique_lock<boost::recursive_mutex> lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        condition_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    // Makes a stopped worker usable again (tests): its next post starts a
    // new thread.
    void restartForTesting()
    {
        stop();
        boost::unique_lock<boost::recursive_mutex> lock(mutex_);
        stopping_ = false;
        started_ = false;
    }

    bool isStartedForTesting()
    {
        boost::unique_lock<boost::recursive_mutex> lock(mutex_);
        return started_;
    }

protected:
    AsyncWorkerT() {}
    AsyncWorkerT(const AsyncWorkerT&) = delete;
    AsyncWorkerT& operator=(const AsyncWorkerT&) = delete;

    virtual void asyncCallback(const Item& item) = 0;

private:
    void threadStartImpl()
    {
        TLOG_DEBUG << "AsyncWorkerT::threadStartImpl";
        boost::unique_lock<boost::recursive_mutex> lock(mutex_);
        while (!stopping_) {
            while (!queue_.empty() && !stopping_) {
                {
                    const Item item = queue_.front();
                    queue_.pop_front();
                    lock.unlock();
                    asyncCallback(item);
                }
                lock.lock();
            }
            if (!stopping_)
                condition_.wait(lock);
        }
    }

    boost::recursive_mutex mutex_;
    boost::condition_variable_any condition_;
    std::deque<Item> queue_;
    bool started_ = false;
    bool stopping_ = false;
    // Started by the first post; joined by stop.
    boost::thread thread_;
};

// The one instance of a class, made on first use and kept for the whole
// process. First calls happen on the program's thread, so it takes no lock.
template <class T>
class Singleton {
public:
    static T* getInstance()
    {
        static T* instance = new T;
        return instance;
    }

protected:
    Singleton() {}
    ~Singleton() {}
};

} // namespace tesvara
