/*
 * Runs posted jobs and window messages on one dedicated thread. The constructor starts the thread
 * and returns only once it has recorded its id and has a message queue. After that, post() appends
 * under the process-wide lock and signals queueEvent_, and the loop in threadMain() takes the
 * whole list at once and runs it outside that lock.
 */
#include "platform/ie/ThreadQueueIE.h"

#include "platform/ie/ManualThreadQueue.h"
#include "platform/ie/ProcessLock.h"
#include "platform/shim/msg/Messages.h"

#include <boost/thread/mutex.hpp>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tesvara {

std::atomic<int> ThreadQueueIE::threadsStarted_{0};

namespace {

std::atomic<ThreadQueueIE*> theInstance{nullptr};

boost::mutex& creationMutex()
{
    // Allocated and never deleted, so the mutex stays usable while static objects are being
    // destroyed at exit.
    static boost::mutex* mutex = new boost::mutex;
    return *mutex;
}

} // namespace

ThreadQueue* ThreadQueue::getInstance()
{
    // An installed manual queue wins, and this call then does not create the threaded one.
    if (ThreadQueue* manual = ManualThreadQueue::installed())
        return manual;
    return ThreadQueueIE::getInstance();
}

ThreadQueueIE* ThreadQueueIE::getInstance()
{
    ThreadQueueIE* instance = theInstance.load(std::memory_order_acquire);
    if (instance)
        return instance;
    boost::mutex::scoped_lock lock(creationMutex());
    // Checked again because another thread may have made the instance between the first load and
    // the lock. Relaxed order is enough here, as the mutex already orders this load after that
    // thread's store.
    instance = theInstance.load(std::memory_order_relaxed);
    if (!instance) {
        // Never deleted: the thread runs until the process ends.
        instance = new ThreadQueueIE;
        theInstance.store(instance, std::memory_order_release);
    }
    return instance;
}

ThreadQueueIE::ThreadQueueIE()
{
    startEvent_ = shim::CreateEventW(false, false);
    queueEvent_ = shim::CreateEventW(false, false);
    if (!startEvent_ || !queueEvent_) {
        // Saved first, because closing the other event may overwrite errno.
        int error = errno;
        shim::CloseHandle(startEvent_);
        shim::CloseHandle(queueEvent_);
        throw std::system_error(error, std::generic_category(),
                                "ThreadQueueIE: cannot create the queue events");
    }
    try {
        thread_ = boost::thread(&ThreadQueueIE::threadMain, this);
    } catch (const boost::thread_resource_error& e) {
        shim::CloseHandle(startEvent_);
        shim::CloseHandle(queueEvent_);
        throw std::runtime_error(std::string("ThreadQueueIE: cannot start the program's thread: ") + e.what());
    }
    ++threadsStarted_;
    // Holds the creator until threadMain() has set queueThreadId_, so isQueueThread() is right
    // from the first use. The event serves only this handshake and is closed afterwards.
    shim::WaitForSingleObject(startEvent_, shim::INFINITE);
    shim::CloseHandle(startEvent_);
    startEvent_ = nullptr;
}

ThreadQueueIE::~ThreadQueueIE()
{
    boost::recursive_mutex::scoped_lock lock(processLock());
    pendingJobs_.clear();
}

void ThreadQueueIE::post(const Job& job)
{
    if (job.empty())
        return;
    boost::recursive_mutex::scoped_lock lock(processLock());
    pendingJobs_.push_back(job);
    // One signal covers a burst: of three posts made before the thread takes the list, the first
    // sets the event and the others find sizes 2 and 3. The swap in threadMain() empties the list,
    // so the next post signals again.
    if (pendingJobs_.size() == 1)
        setQueueEvent();
}

bool ThreadQueueIE::isQueueThread()
{
    return shim::GetCurrentThreadId() == queueThreadId_.load();
}

void ThreadQueueIE::wake()
{
    setQueueEvent();
}

void ThreadQueueIE::setQueueEvent()
{
    ++queueEventSets_;
    shim::SetEvent(queueEvent_);
}

void ThreadQueueIE::threadMain()
{
    queueThreadId_ = shim::GetCurrentThreadId();
    // Makes the thread's message queue exist before anyone may post to it or
    // create a window on this thread.
    shim::MSG message;
    shim::PeekMessageW(&message, nullptr, shim::WM_USER, shim::WM_USER, shim::PM_NOREMOVE);
    shim::SetEvent(startEvent_);

    std::deque<Job> batch;
    for (;;) {
        if (shim::PeekMessageW(&message, nullptr, 0, 0, shim::PM_REMOVE)) {
            shim::TranslateMessage(&message);
            shim::DispatchMessageW(&message);
        }
        {
            boost::recursive_mutex::scoped_lock lock(processLock());
            // The batch is empty here, so the swap leaves pendingJobs_ empty. Jobs posted while
            // this batch runs go to the next pass.
            batch.swap(pendingJobs_);
        }
        for (const Job& job : batch)
            runJob(job);
        batch.clear();
        ++passes_;
        // Only one message is handled per pass, so several may still be queued.
        // MWMO_INPUTAVAILABLE makes the wait return at once for input already in the queue, even
        // if an earlier peek has seen it. A job posted since the swap has left the auto-reset
        // event set, which also ends the wait.
        shim::MsgWaitForMultipleObjectsEx(1, &queueEvent_, shim::INFINITE, shim::QS_ALLINPUT,
                                          shim::MWMO_INPUTAVAILABLE);
    }
}

} // namespace tesvara
