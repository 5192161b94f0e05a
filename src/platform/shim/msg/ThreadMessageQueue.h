#pragma once

// The message queue of one thread (internal to the stand-in layer; the
// functions of Messages.h are its interface).

#include "platform/shim/msg/Messages.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace tesvara::shim {

class ThreadMessageQueue;

// A message sent from another thread, waiting for its result.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<ThreadMessageQueue> sender;
    // Guarded by the sender's mutex.
    LRESULT result = 0;
    bool done = false;
};

struct WindowTimer {
    HWND hwnd;
    UINT_PTR id;
    int64_t period; // timer ticks
    int64_t due;
};

class ThreadMessageQueue {
public:
    explicit ThreadMessageQueue(DWORD threadId);
    ~ThreadMessageQueue();
    ThreadMessageQueue(const ThreadMessageQueue&) = delete;
    ThreadMessageQueue& operator=(const ThreadMessageQueue&) = delete;

    // The calling thread's queue, made on first use.
    static std::shared_ptr<ThreadMessageQueue> current();
    // The queue of a live thread, or null.
    static std::shared_ptr<ThreadMessageQueue> forThread(DWORD threadId);

    DWORD threadId() const { return threadId_; }
    int wakeFd() const { return wakeFd_; }
    void wake();

    // --- Any thread -------------------------------------------------------------
    bool post(const MSG& message);
    void postQuit(int exitCode);
    // False when the thread has ended; the message is then not queued.
    bool enqueueSend(const std::shared_ptr<SentMessage>& sent);
    void setTimer(HWND window, UINT_PTR id, int64_t periodTicks);
    bool killTimer(HWND window, UINT_PTR id);
    void invalidate(HWND window);
    bool validate(HWND window);
    // Drops the timers and paint request of a destroyed window.
    void forgetWindow(HWND window);
    // Completes a send with its result and wakes its sender.
    static void complete(const std::shared_ptr<SentMessage>& sent, LRESULT result);
    // True, with the result, once the send has completed.
    static bool finished(const std::shared_ptr<SentMessage>& sent, LRESULT* result);

    // --- The owning thread only -------------------------------------------------
    void handleIncomingSends();
    bool take(MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove);
    // The QS_ bits of what the queue holds now (a due timer counts).
    DWORD status();
    // The poll timeout until the next window timer: -1 for none.
    int timerWaitMilliseconds();
    // Reads the wake counter away; done before looking at the queue.
    void drainWake();
    // Blocks until the queue is woken.
    void waitForWake();
    // The thread is ending: pending sends complete with 0.
    void shutDown();

private:
    const DWORD threadId_;
    int wakeFd_;
    std::mutex mutex_;
    bool alive_ = true;
    std::deque<MSG> posted_;
    std::deque<std::shared_ptr<SentMessage>> incoming_;
    bool quit_ = false;
    int quitCode_ = 0;
    std::vector<HWND> invalid_;
    std::vector<WindowTimer> timers_;
};

// Runs a window's procedure; 0 when the window does not exist (Messages.cc).
LRESULT deliverToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace tesvara::shim
