/*
 * Implements events and waiting on top of eventfd and poll. A wait first tries to take a signal
 * from each object in order, and only when none is ready does it sleep in poll on their
 * descriptors. Waking up is just a hint: the signal belongs to whichever thread succeeds in
 * tryAcquire(), so the others go back to sleep for the time they have left.
 */
#include "platform/shim/base/KernelObject.h"

#include "platform/shim/msg/IdleWait.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace tesvara::shim {

namespace {

// The eventfd counter is the event's whole state: nonzero means signalled. The object owns the
// descriptor and closes it when deleted.
class Event : public KernelObject {
public:
    Event(int fd, bool manualReset) : fd_(fd), manualReset_(manualReset) {}
    ~Event() override { ::close(fd_); }

    int waitFd() const override { return fd_; }

    bool tryAcquire() override
    {
        // A manual-reset event is only looked at, with a zero timeout, so it stays signalled for
        // other waiters.
        if (manualReset_) {
            pollfd p = {fd_, POLLIN, 0};
            return ::poll(&p, 1, 0) == 1;
        }
        uint64_t count;
        // Reading sets the counter back to zero, so of several waiting threads just one gets the
        // signal. On a zero counter the non-blocking read fails at once, which gives false.
        return ::read(fd_, &count, sizeof count) == sizeof count;
    }

    void set()
    {
        // One read takes the whole counter, so setting twice still needs only
        // one reset.
        uint64_t one = 1;
        // A write interrupted by a signal handler is repeated, as otherwise the wake-up would be
        // lost.
        while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        idleStateChanged();
    }

    void reset()
    {
        uint64_t count;
        // The first read clears the counter and the next one fails because it is zero, which ends
        // the loop.
        while (::read(fd_, &count, sizeof count) == sizeof count) {
        }
    }

private:
    int fd_;
    bool manualReset_;
};

} // namespace

HANDLE CreateEventW(bool manualReset, bool initialState)
{
    // Non-blocking mode is what lets tryAcquire() and reset() read an unsignalled event without
    // hanging.
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    Event* event = new Event(fd, manualReset);
    if (initialState)
        event->set();
    return event;
}

BOOL SetEvent(HANDLE object)
{
    Event* event = dynamic_cast<Event*>(object);
    if (!event)
        return FALSE;
    event->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE object)
{
    Event* event = dynamic_cast<Event*>(object);
    if (!event)
        return FALSE;
    event->reset();
    return TRUE;
}

BOOL CloseHandle(HANDLE object)
{
    if (!object)
        return FALSE;
    delete object;
    return TRUE;
}

bool pollReadable(const int* fds, int count, int timeoutMilliseconds)
{
    std::vector<pollfd> polls(count);
    for (int i = 0; i < count; ++i)
        polls[i] = {fds[i], POLLIN, 0};
    // Fixed once, so that interruptions do not lengthen the wait. With a timeout of 100, an
    // interruption after 30 ms leaves 70 for the next poll. A timeout of -1 never consults the
    // deadline and is passed on unchanged.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        int result = ::poll(polls.data(), polls.size(), timeoutMilliseconds);
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
        if (timeoutMilliseconds > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            timeoutMilliseconds = left > 0 ? static_cast<int>(left) : 0;
        }
    }
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &object, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, DWORD milliseconds)
{
    if (count == 0)
        return WAIT_FAILED;
    std::vector<int> fds(count);
    for (DWORD i = 0; i < count; ++i) {
        // Handles are all checked before any signal is taken, so a failed call consumes nothing.
        if (!objects[i])
            return WAIT_FAILED;
        fds[i] = objects[i]->waitFd();
    }
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (DWORD i = 0; i < count; ++i) {
            // The lowest index wins when several objects are signalled, and the signals of the
            // later ones are left in place.
            if (objects[i]->tryAcquire())
                return WAIT_OBJECT_0 + i;
        }
        int timeout = -1;
        if (milliseconds != INFINITE) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start).count();
            // This comes after the attempt above, so a wait of 0 ms still tries each object once
            // before it reports WAIT_TIMEOUT. With 500 ms allowed and 200 spent, the next poll
            // gets 300.
            if (spent >= milliseconds)
                return WAIT_TIMEOUT;
            timeout = static_cast<int>(milliseconds - spent);
        }
        // The result is not needed, since the next round tries the objects again and checks the
        // time itself.
        pollReadable(fds.data(), static_cast<int>(count), timeout);
    }
}

} // namespace tesvara::shim
