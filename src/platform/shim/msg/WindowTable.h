#pragma once

// The windows and window classes of the process (internal to the stand-in
// layer; the functions of Messages.h are its interface).

#include "platform/shim/msg/Messages.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::shim {

class ThreadMessageQueue;

struct WindowRecord {
    std::shared_ptr<ThreadMessageQueue> queue;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    DWORD style = 0; // WS_VISIBLE and WS_DISABLED live in the flags below
    DWORD exStyle = 0;
    UINT classStyle = 0;
    std::wstring className;
    std::wstring title;
    std::atomic<LONG_PTR> userData{0};
    std::atomic<bool> visible{false};
    std::atomic<bool> enabled{true};
    bool destroying = false; // owning thread only
    bool onDisplay = false;  // owning thread only: the display has shown it
    bool placementSent = false; // owning thread only: WM_MOVE and WM_SIZE were sent

    RECT rect() const
    {
        std::lock_guard<std::mutex> lock(rectMutex_);
        return rect_;
    }
    // True when the rectangle changed.
    bool setRect(const RECT& rect)
    {
        std::lock_guard<std::mutex> lock(rectMutex_);
        bool changed = rect.left != rect_.left || rect.top != rect_.top || rect.right != rect_.right
            || rect.bottom != rect_.bottom;
        rect_ = rect;
        return changed;
    }

private:
    mutable std::mutex rectMutex_;
    RECT rect_{0, 0, 0, 0};
};

struct WindowClass {
    std::wstring name;
    WNDPROC proc;
    UINT style;
    HINSTANCE instance;
    UINT atom;
};

class WindowTable {
public:
    static WindowTable& instance();

    std::shared_ptr<WindowRecord> find(HWND window);
    HWND add(const std::shared_ptr<WindowRecord>& record);
    void remove(HWND window);
    // The first-made top-level window (owned ones included; children not) of
    // the class (ignoring case) and, when
    // `title` is given, of that exact title; null when none.
    HWND findTopLevel(const wchar_t* className, const wchar_t* title);
    // Changes the window's parent (or owner) under the table's lock.
    void setParent(WindowRecord& record, HWND parent);
    // Child and owned windows of `parent` that belong to the thread.
    std::vector<HWND> childrenOf(HWND parent, DWORD threadId);
    // Shown child windows (WS_CHILD) of `parent`, of any thread.
    std::vector<HWND> shownChildrenOf(HWND parent);
    // Shown layered popups (WS_POPUP with WS_EX_LAYERED), of any thread.
    std::vector<HWND> shownLayeredPopups();
    // Shown popups with an owner and not layered (WS_POPUP with a parent),
    // of any thread, when `window` has no owner or parent itself: those stay
    // over it. Empty otherwise.
    std::vector<HWND> shownOwnedPopupsOver(HWND window);
    // The shown window at that screen point (itself and its parents shown),
    // the deepest child first, then the newest; null when none.
    HWND windowAt(const POINT& point);

    // 0 when a class of that name exists.
    UINT registerClass(const WindowClass& windowClass);
    bool unregisterClass(const wchar_t* name);
    bool findClass(const wchar_t* name, WindowClass& out);

    // The process's focus and foreground windows (null once destroyed).
    HWND focus();
    HWND setFocus(HWND window);
    HWND foreground();
    void setForeground(HWND window);

private:
    std::mutex mutex_;
    std::map<uintptr_t, std::shared_ptr<WindowRecord>> windows_;
    std::vector<WindowClass> classes_;
    uintptr_t nextHandle_ = 0x10000;
    UINT nextAtom_ = 0xC000;
    HWND focus_ = nullptr;
    HWND foreground_ = nullptr;
};

// Runs a window's procedure; 0 when the window does not exist.
LRESULT deliverToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace tesvara::shim
