/*
 * Holds the process's windows, window classes, focus and foreground behind one mutex, which each
 * table method except instance() takes for its whole run. That mutex is not recursive, so a method
 * must not call another locking one. Window lists come back as handles in creation order, because
 * the map is sorted by handle and handles grow; a listed window may be gone by the time the caller
 * looks it up. deliverToWindow runs a window's procedure after the lookup has released the lock,
 * so the procedure can use the table itself.
 */
#include "platform/shim/msg/WindowTable.h"

#include "platform/shim/msg/ThreadMessageQueue.h"

namespace tesvara::shim {

namespace {

// Folds only A to Z: "Edit" equals "EDIT", while accented letters must match exactly.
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
    // Both names must end together: "Edit" against "EditBox" leaves the loop at i = 4 with 'B'
    // still unread, so they differ.
    return i == a.size() && !b[i];
}

} // namespace

WindowTable& WindowTable::instance()
{
    // Allocated once and not destroyed at exit, so code that runs during static destruction can
    // still use the table.
    static WindowTable* table = new WindowTable;
    return *table;
}

std::shared_ptr<WindowRecord> WindowTable::find(HWND window)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(reinterpret_cast<uintptr_t>(window));
    return it == windows_.end() ? nullptr : it->second;
}

HWND WindowTable::add(const std::shared_ptr<WindowRecord>& record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Handles are never reused, so a stale one is always invalid.
    uintptr_t handle = nextHandle_;
    // The first windows get 0x10000, 0x10004 and 0x10008.
    nextHandle_ += 4;
    windows_[handle] = record;
    return reinterpret_cast<HWND>(handle);
}

void WindowTable::remove(HWND window)
{
    std::lock_guard<std::mutex> lock(mutex_);
    windows_.erase(reinterpret_cast<uintptr_t>(window));
    // Cleared under the same lock as the erase, so no other thread sees the focus or foreground
    // still naming the window just removed.
    if (focus_ == window)
        focus_ = nullptr;
    if (foreground_ == window)
        foreground_ = nullptr;
}

std::vector<HWND> WindowTable::childrenOf(HWND parent, DWORD threadId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HWND> children;
    for (auto& entry : windows_) {
        // A null parent selects the thread's windows that have neither parent nor owner. The queue
        // must be set before a record is added, since it is read here without a check.
        if (entry.second->parent == parent && entry.second->queue->threadId() == threadId)
            children.push_back(reinterpret_cast<HWND>(entry.first));
    }
    return children;
}

std::vector<HWND> WindowTable::shownChildrenOf(HWND parent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HWND> children;
    for (auto& entry : windows_) {
        const WindowRecord& record = *entry.second;
        // The parent field also holds owners; WS_CHILD keeps owned windows out of the list.
        if (record.parent == parent && (record.style & WS_CHILD) && record.visible)
            children.push_back(reinterpret_cast<HWND>(entry.first));
    }
    return children;
}

std::vector<HWND> WindowTable::shownLayeredPopups()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HWND> popups;
    for (auto& entry : windows_) {
        const WindowRecord& record = *entry.second;
        if ((record.style & WS_POPUP) && (record.exStyle & WS_EX_LAYERED) && record.visible)
            popups.push_back(reinterpret_cast<HWND>(entry.first));
    }
    return popups;
}

std::vector<HWND> WindowTable::shownOwnedPopupsOver(HWND window)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HWND> popups;
    const auto under = windows_.find(reinterpret_cast<uintptr_t>(window));
    if (under == windows_.end() || under->second->parent)
        return popups;
    for (auto& entry : windows_) {
        const WindowRecord& record = *entry.second;
        if ((record.style & WS_POPUP) && !(record.style & WS_CHILD) && !(record.exStyle & WS_EX_LAYERED) &&
            record.parent && record.visible)
            popups.push_back(reinterpret_cast<HWND>(entry.first));
    }
    return popups;
}

void WindowTable::setParent(WindowRecord& record, HWND parent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The list and hit-test methods read this field under the same lock.
    record.parent = parent;
}

HWND WindowTable::windowAt(const POINT& point)
{
    std::lock_guard<std::mutex> lock(mutex_);
    HWND best = nullptr;
    int bestDepth = -1;
    for (auto& entry : windows_) {
        const WindowRecord& record = *entry.second;
        if (!record.visible)
            continue;
        const RECT r = record.rect();
        // Right and bottom edges lie outside: a window from 0 to 100 takes x = 99 but not x = 100,
        // so of two adjoining windows one matches.
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
            continue;
        // Only children count towards the depth; owned windows stand alone.
        int depth = 0;
        bool shown = true;
        const WindowRecord* current = &record;
        // Climbs towards the top-level window, so a child of a child gets depth 2. One hidden
        // ancestor rules the window out; a parent no longer in the table ends the climb with the
        // depth counted so far.
        while (shown && (current->style & WS_CHILD) && current->parent) {
            auto parent = windows_.find(reinterpret_cast<uintptr_t>(current->parent));
            if (parent == windows_.end())
                break;
            current = parent->second.get();
            shown = current->visible;
            ++depth;
        }
        // Handles grow, so a later window of equal depth is newer.
        if (shown && depth >= bestDepth) {
            best = reinterpret_cast<HWND>(entry.first);
            bestDepth = depth;
        }
    }
    return best;
}

UINT WindowTable::registerClass(const WindowClass& windowClass)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const WindowClass& c : classes_) {
        if (sameClassName(c.name, windowClass.name.c_str()))
            return 0;
    }
    classes_.push_back(windowClass);
    // Only the table's copy gets the atom, starting at 0xC000; the caller learns it from the
    // return value.
    classes_.back().atom = nextAtom_++;
    return classes_.back().atom;
}

bool WindowTable::unregisterClass(const wchar_t* name)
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

HWND WindowTable::findTopLevel(const wchar_t* className, const wchar_t* title)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : windows_) {
        const WindowRecord& record = *entry.second;
        // Owned windows (dialogs, popups) are top-level; children are not.
        if ((record.style & WS_CHILD) && record.parent)
            continue;
        // A null class name or title matches any window.
        if (className && !sameClassName(record.className, className))
            continue;
        if (title && record.title != title)
            continue;
        return reinterpret_cast<HWND>(entry.first);
    }
    return nullptr;
}

bool WindowTable::findClass(const wchar_t* name, WindowClass& out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const WindowClass& c : classes_) {
        if (sameClassName(c.name, name)) {
            // Copied out, because a pointer into the vector could dangle after a later
            // registration or removal.
            out = c;
            return true;
        }
    }
    return false;
}

HWND WindowTable::focus()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return focus_;
}

HWND WindowTable::setFocus(HWND window)
{
    std::lock_guard<std::mutex> lock(mutex_);
    HWND previous = focus_;
    focus_ = window;
    // Taking the focus also brings the window to the foreground, but clearing the focus leaves the
    // foreground as it was.
    if (window)
        foreground_ = window;
    return previous;
}

HWND WindowTable::foreground()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return foreground_;
}

void WindowTable::setForeground(HWND window)
{
    std::lock_guard<std::mutex> lock(mutex_);
    foreground_ = window;
}

LRESULT deliverToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || !record->proc)
        return 0;
    // The local shared pointer keeps the record alive during the call, even if the procedure
    // removes its own window.
    return record->proc(window, message, wParam, lParam);
}

} // namespace tesvara::shim
