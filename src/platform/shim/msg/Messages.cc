#include "platform/shim/msg/Messages.h"

#include "platform/shim/msg/ThreadMessageQueue.h"
#include "platform/shim/time/SystemClock.h"

#include <atomic>
#include <chrono>
#include <map>
#include <unistd.h>
#include <vector>

namespace tesvara::shim {

namespace {

struct WindowRecord {
    std::shared_ptr<ThreadMessageQueue> queue;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::atomic<LONG_PTR> userData{0};
    bool destroying = false; // owning thread only
};

struct WindowClass {
    std::wstring name;
    WNDPROC proc;
    UINT style;
    UINT atom;
};

bool sameClassName(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x += L'a' - L'A';
        if (y >= L'A' && y <= L'Z')
            y += L'a' - L'A';
        if (x != y)
            return false;
    }
    return i == a.size() && !b[i];
}

class WindowTable {
public:
    static WindowTable& instance()
    {
        static WindowTable* table = new WindowTable;
        return *table;
    }

    std::shared_ptr<WindowRecord> find(HWND window)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = windows_.find(reinterpret_cast<uintptr_t>(window));
        return it == windows_.end() ? nullptr : it->second;
    }

    HWND add(const std::shared_ptr<WindowRecord>& record)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Handles are never reused, so a stale one is always invalid.
        uintptr_t handle = nextHandle_;
        nextHandle_ += 4;
        windows_[handle] = record;
        return reinterpret_cast<HWND>(handle);
    }

    void remove(HWND window)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        windows_.erase(reinterpret_cast<uintptr_t>(window));
    }

    std::vector<HWND> childrenOf(HWND parent, DWORD threadId)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<HWND> children;
        for (auto& entry : windows_) {
            if (entry.second->parent == parent && entry.second->queue->threadId() == threadId)
                children.push_back(reinterpret_cast<HWND>(entry.first));
        }
        return children;
    }

    UINT registerClass(const WNDCLASSW& windowClass)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const WindowClass& c : classes_) {
            if (sameClassName(c.name, windowClass.lpszClassName))
                return 0;
        }
        classes_.push_back(WindowClass{windowClass.lpszClassName, windowClass.lpfnWndProc,
                                       windowClass.style, nextAtom_++});
        return classes_.back().atom;
    }

    bool unregisterClass(const wchar_t* name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = classes_.begin(); it != classes_.end(); ++it) {
            if (sameClassName(it->name, name)) {
                classes_.erase(it);
                return true;
            }
        }
        return false;
    }

    bool findClass(const wchar_t* name, WindowClass& out)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const WindowClass& c : classes_) {
            if (sameClassName(c.name, name)) {
                out = c;
                return true;
            }
        }
        return false;
    }

private:
    std::mutex mutex_;
    std::map<uintptr_t, std::shared_ptr<WindowRecord>> windows_;
    std::vector<WindowClass> classes_;
    uintptr_t nextHandle_ = 0x10000;
    UINT nextAtom_ = 0xC000;
};

} // namespace

LRESULT deliverToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || !record->proc)
        return 0;
    return record->proc(window, message, wParam, lParam);
}

DWORD GetCurrentThreadId()
{
    thread_local DWORD id = static_cast<DWORD>(::gettid());
    return id;
}

// --- Retrieval and waiting ---------------------------------------------------

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    auto queue = ThreadMessageQueue::current();
    queue->handleIncomingSends();
    return queue->take(message, window, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    if (window && window != threadMessagesOnly() && !IsWindow(window))
        return -1;
    auto queue = ThreadMessageQueue::current();
    for (;;) {
        queue->drainWake();
        queue->handleIncomingSends();
        if (queue->take(message, window, filterMin, filterMax, true))
            return message->message == WM_QUIT ? FALSE : TRUE;
        int fd = queue->wakeFd();
        pollReadable(&fd, 1, queue->timerWaitMilliseconds());
    }
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (!message || !message->hwnd)
        return 0;
    return deliverToWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD)
{
    for (DWORD i = 0; i < count; ++i) {
        if (!handles[i])
            return WAIT_FAILED;
    }
    auto queue = ThreadMessageQueue::current();
    auto start = std::chrono::steady_clock::now();
    std::vector<int> fds;
    for (DWORD i = 0; i < count; ++i)
        fds.push_back(handles[i]->waitFd());
    fds.push_back(queue->wakeFd());
    for (;;) {
        queue->drainWake();
        for (DWORD i = 0; i < count; ++i) {
            if (handles[i]->tryAcquire())
                return WAIT_OBJECT_0 + i;
        }
        if (queue->status() & wakeMask)
            return WAIT_OBJECT_0 + count;
        int timeout = (wakeMask & QS_TIMER) ? queue->timerWaitMilliseconds() : -1;
        if (milliseconds != INFINITE) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start).count();
            if (spent >= milliseconds)
                return WAIT_TIMEOUT;
            int left = static_cast<int>(milliseconds - spent);
            if (timeout < 0 || left < timeout)
                timeout = left;
        }
        pollReadable(fds.data(), static_cast<int>(fds.size()), timeout);
    }
}

// --- Sending and posting -----------------------------------------------------

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{window, message, wParam, lParam, GetTickCount()};
    if (!window)
        return ThreadMessageQueue::current()->post(m) ? TRUE : FALSE;
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    return record->queue->post(m) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto queue = ThreadMessageQueue::forThread(threadId);
    if (!queue)
        return FALSE;
    return queue->post(MSG{nullptr, message, wParam, lParam, GetTickCount()}) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode)
{
    ThreadMessageQueue::current()->postQuit(exitCode);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return 0;
    if (record->queue->threadId() == GetCurrentThreadId())
        return record->proc ? record->proc(window, message, wParam, lParam) : 0;

    auto self = ThreadMessageQueue::current();
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    if (!record->queue->enqueueSend(sent))
        return 0;
    // While waiting, serve the sends that reach this thread, so that two
    // threads sending to each other both make progress.
    for (;;) {
        self->drainWake();
        self->handleIncomingSends();
        LRESULT result;
        if (ThreadMessageQueue::finished(sent, &result))
            return result;
        self->waitForWake();
    }
}

// --- Timers and painting -------------------------------------------------------

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, void*)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return 0;
    if (milliseconds < USER_TIMER_MINIMUM)
        milliseconds = USER_TIMER_MINIMUM;
    record->queue->setTimer(window, id, static_cast<int64_t>(milliseconds) * 10000);
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    return record->queue->killTimer(window, id) ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND window, const void*, BOOL)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    record->queue->invalidate(window);
    return TRUE;
}

BOOL ValidateRect(HWND window, const void*)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    record->queue->validate(window);
    return TRUE;
}

// --- Windows ---------------------------------------------------------------------

UINT RegisterClassW(const WNDCLASSW* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    return WindowTable::instance().registerClass(*windowClass);
}

BOOL UnregisterClassW(const wchar_t* className, HINSTANCE)
{
    return className && WindowTable::instance().unregisterClass(className) ? TRUE : FALSE;
}

HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* windowName,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     void*, HINSTANCE instance, void* param)
{
    WindowClass windowClass;
    if (!className || !WindowTable::instance().findClass(className, windowClass))
        return nullptr;
    if (parent && !IsWindow(parent))
        return nullptr;
    auto record = std::make_shared<WindowRecord>();
    record->queue = ThreadMessageQueue::current();
    record->proc = windowClass.proc;
    record->parent = parent;
    record->style = style;
    record->exStyle = exStyle;
    HWND window = WindowTable::instance().add(record);

    CREATESTRUCTW create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hwndParent = parent;
    create.cy = height;
    create.cx = width;
    create.y = y;
    create.x = x;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    if (!record->proc(window, WM_NCCREATE, 0, createParam)) {
        record->proc(window, WM_NCDESTROY, 0, 0);
        WindowTable::instance().remove(window);
        return nullptr;
    }
    if (record->proc(window, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

BOOL DestroyWindow(HWND window)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || record->queue->threadId() != GetCurrentThreadId() || record->destroying)
        return FALSE;
    record->destroying = true;
    record->proc(window, WM_DESTROY, 0, 0);
    for (HWND child : WindowTable::instance().childrenOf(window, GetCurrentThreadId()))
        DestroyWindow(child);
    record->proc(window, WM_NCDESTROY, 0, 0);
    WindowTable::instance().remove(window);
    record->queue->forgetWindow(window);
    return TRUE;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT:
        ValidateRect(window, nullptr);
        return 0;
    default:
        return 0;
    }
}

BOOL IsWindow(HWND window)
{
    return WindowTable::instance().find(window) ? TRUE : FALSE;
}

HWND GetParent(HWND window)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    return record ? record->parent : nullptr;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(::getpid());
    return record->queue->threadId();
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || index != GWLP_USERDATA)
        return 0;
    return record->userData.load();
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || index != GWLP_USERDATA)
        return 0;
    return record->userData.exchange(value);
}

} // namespace tesvara::shim
