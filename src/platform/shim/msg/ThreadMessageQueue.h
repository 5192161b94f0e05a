#pragma once

// The message queue of one thread (internal to the stand-in layer; the
// functions of Messages.h are its interface).

#include "platform/shim/msg/Messages.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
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

// A mouse or key message from the display, with what GetKeyState and
// TranslateMessage need once it is retrieved.
struct InputMessage {
    MSG message;
    // Keys and buttons held after the event (InputStateBit).
    unsigned stateAfter = 0;
    // Key messages: the key and whether it went down.
    UINT virtualKey = 0;
    bool keyDown = false;
    // What a key press types.
    std::wstring text;
};

struct PaintRequest {
    HWND hwnd;
    bool erase;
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
    // Takes a send back when its handling has not begun; false otherwise.
    bool withdrawSend(const std::shared_ptr<SentMessage>& sent);
    void setTimer(HWND window, UINT_PTR id, int64_t periodTicks);
    bool killTimer(HWND window, UINT_PTR id);
    void invalidate(HWND window, bool erase = false);
    // True when a paint was pending; `erase` tells whether it asked for erasing.
    bool validate(HWND window, bool* erase = nullptr);
    // Queues input behind the input already there; a mouse move replaces a
    // move of the same window still waiting at the end.
    void postInput(InputMessage&& input);
    // Drops the timers, paint request and input of a destroyed window.
    void forgetWindow(HWND window);
    // The thread has windows on the display (or holds the shared clipboard):
    // its waits include the display connection from now on.
    void useDisplay();
    bool usesDisplay() const { return usesDisplay_.load(); }
    // Wakes every thread whose waits include the display.
    static void wakeDisplayUsers();
    // Completes a send with its result and wakes its sender.
    static void complete(const std::shared_ptr<SentMessage>& sent, LRESULT result);
    // True, with the result, once the send has completed.
    static bool finished(const std::shared_ptr<SentMessage>& sent, LRESULT* result);

    // --- The owning thread only -------------------------------------------------
    void handleIncomingSends();
    bool take(MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove);
    // The key state as of the input message retrieved last (GetKeyState).
    SHORT keyState(UINT virtualKey);
    // Queues the characters of the key-down message retrieved last, when
    // `message` is that message; they are retrieved next.
    bool translate(const MSG& message);
    // The descriptors a wait of this thread polls, the queue's own first.
    std::vector<int> waitFds();
    // Reads the display when this thread uses it.
    void pumpDisplay();
    // The QS_ bits of what the queue holds now (a due timer counts).
    DWORD status();
    // The poll timeout until the next window timer: -1 for none.
    int timerWaitMilliseconds();
    // Reads the wake counter away; done before looking at the queue.
    void drainWake();
    // Blocks until the queue is woken, or at most that many milliseconds
    // (negative: no limit).
    void waitForWake(int milliseconds = -1);
    // The thread is ending: pending sends complete with 0.
    void shutDown();

    // --- Idle tracking ------------------------------------------------------------
    // The owning thread blocks on these descriptors until one is readable
    // (or, when `timersWake`, until its first window timer is due), or has
    // come back from that wait.
    void enterWait(const std::vector<int>& fds, bool timersWake = false);
    void leaveWait();
    // Any thread: the owning thread is blocked in a message wait, none of
    // the descriptors it waits on is readable and no timer it waits for is
    // due, so nothing will wake it.
    bool isIdle();
    // The queues of every live thread but the calling one.
    static std::vector<std::shared_ptr<ThreadMessageQueue>> othersThanCurrent();

private:
    const DWORD threadId_;
    int wakeFd_;
    std::mutex mutex_;
    bool alive_ = true;
    std::deque<MSG> posted_;
    std::deque<std::shared_ptr<SentMessage>> incoming_;
    bool quit_ = false;
    int quitCode_ = 0;
    std::deque<InputMessage> input_;
    std::vector<PaintRequest> invalid_;
    std::vector<WindowTimer> timers_;
    std::atomic<bool> usesDisplay_{false};
    // Guarded by mutex_: the descriptors of the wait the thread is blocked
    // in, when it is.
    bool waiting_ = false;
    bool waitingOnTimers_ = false;
    std::vector<int> waitingOn_;
    // The owning thread's view of the keyboard, and the characters of the
    // key-down message retrieved last.
    uint8_t keys_[256] = {};
    bool hasPendingText_ = false;
    MSG pendingKey_{};
    std::wstring pendingText_;

    void applyKeyState(const InputMessage& input);
};

} // namespace tesvara::shim
