// The window functions of Messages.h: classes, creation and destruction,
// showing, placing, enabling and focus, and what a display reports.

#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/InputRouter.h"
#include "platform/shim/msg/LayeredWindow.h"
#include "platform/shim/msg/Messages.h"
#include "platform/shim/msg/Monitors.h"
#include "platform/shim/msg/ThreadMessageQueue.h"
#include "platform/shim/msg/VirtualKeys.h"
#include "platform/shim/msg/WindowTable.h"

#include <unistd.h>

namespace tesvara::shim {

namespace {

// Keeps the low 16 bits of each value, as a message parameter has room for two words; negative
// positions must be sign-extended by the reader.
LPARAM packPoint(int x, int y)
{
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// Gathers what the display needs to make the native window, as the record stands at the time of
// the call.
NativeWindowDesc specOf(const WindowRecord& record)
{
    return NativeWindowDesc{record.rect(), record.title, record.className, record.style, record.parent,
                            record.exStyle};
}

// The display's windows all stand side by side on the screen, so the
// stacking a window would have inside another is kept by raising: a child
// stays over its parent; the windows owned by the browser (the viewer) stay
// over every window of it shown after them, and the layered popups left on
// the desktop (the notification, the return button) over every window, as
// popups over a browser's frame and all its tabs.
void raiseChildrenOf(HWND window)
{
    // A child is raised before its own children, so the deepest descendants end up on top. The
    // recursion relies on the parent links forming no cycle; only a window listed as its own child
    // is skipped.
    for (HWND child : WindowTable::instance().shownChildrenOf(window)) {
        if (child != window) {
            DisplayLayer::instance().raiseWindow(child);
            raiseChildrenOf(child);
        }
    }
}

void raiseOwnedPopupsOver(HWND window)
{
    // Only over a window without an owner: of two owned windows, the one
    // shown last stays on top.
    for (HWND popup : WindowTable::instance().shownOwnedPopupsOver(window)) {
        DisplayLayer::instance().raiseWindow(popup);
        raiseChildrenOf(popup);
    }
}

void raiseLayeredPopupsOver(HWND window)
{
    // The window itself is skipped, so raising one popup puts the other layered popups over it
    // again.
    for (HWND popup : WindowTable::instance().shownLayeredPopups()) {
        if (popup != window)
            DisplayLayer::instance().raiseWindow(popup);
    }
}

// Raises the window on the display, and over it what stays over it.
void raiseWithChildren(HWND window)
{
    // The order sets the stacking, since each raise goes over the ones before: the window, its
    // children, owned popups, then layered popups.
    DisplayLayer::instance().raiseWindow(window);
    raiseChildrenOf(window);
    raiseOwnedPopupsOver(window);
    raiseLayeredPopupsOver(window);
}

// WM_MOVE and WM_SIZE for what changed between the two rectangles.
void sendPlacement(HWND window, WindowRecord& record, const RECT& before, const RECT& after)
{
    // Set before the messages go out, so a handler that shows the window does not trigger the
    // first placement again.
    record.placementSent = true;
    if (after.left != before.left || after.top != before.top)
        SendMessageW(window, WM_MOVE, 0, packPoint(after.left, after.top));
    // Position and size are compared separately: a pure move sends no WM_SIZE, and resizing at the
    // right or bottom edge sends no WM_MOVE.
    int width = after.right - after.left, height = after.bottom - after.top;
    if (width != before.right - before.left || height != before.bottom - before.top) {
        WPARAM kind = (record.style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageW(window, WM_SIZE, kind, packPoint(width, height));
    }
}

// Creation, showing and placing call the window procedure directly or change its native window, so
// functions that do this refuse calls from other threads by this test.
bool onOwnThread(const WindowRecord& record)
{
    return record.queue->threadId() == GetCurrentThreadId();
}

} // namespace

// --- Classes ---------------------------------------------------------------------

UINT RegisterClassW(const WNDCLASSW* windowClass)
{
    // A class without a name could not be found again, and one without a procedure could not
    // handle a message, so both give 0.
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    return WindowTable::instance().registerClass(WindowClass{
        windowClass->lpszClassName, windowClass->lpfnWndProc, windowClass->style, windowClass->hInstance, 0});
}

UINT RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    return WindowTable::instance().registerClass(WindowClass{
        windowClass->lpszClassName, windowClass->lpfnWndProc, windowClass->style, windowClass->hInstance, 0});
}

BOOL GetClassInfoExW(HINSTANCE, const wchar_t* className, WNDCLASSEXW* out)
{
    WindowClass windowClass;
    if (!className || !out || !WindowTable::instance().findClass(className, windowClass))
        return FALSE;
    // Fills these four members and leaves the others as the caller set them. The name is the
    // caller's own pointer, so it is valid only as long as that string.
    out->style = windowClass.style;
    out->lpfnWndProc = windowClass.proc;
    out->hInstance = windowClass.instance;
    out->lpszClassName = className;
    return TRUE;
}

BOOL UnregisterClassW(const wchar_t* className, HINSTANCE)
{
    return className && WindowTable::instance().unregisterClass(className) ? TRUE : FALSE;
}

// Loads nothing: the name pointer itself serves as the handle, so equal pointers give equal
// cursors. It must not be used as a real cursor object.
HCURSOR LoadCursorW(HINSTANCE, const wchar_t* name)
{
    return reinterpret_cast<HCURSOR>(const_cast<wchar_t*>(name));
}

// --- Creation and destruction ---------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* windowName,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     void*, HINSTANCE instance, void* param)
{
    WindowClass windowClass;
    if (!className || !WindowTable::instance().findClass(className, windowClass))
        return nullptr;
    // A null parent makes a top-level window, but a handle that no longer exists makes the
    // creation fail.
    if (parent && !IsWindow(parent))
        return nullptr;
    auto record = std::make_shared<WindowRecord>();
    record->queue = ThreadMessageQueue::current();
    record->proc = windowClass.proc;
    record->parent = parent;
    // Visibility and enabling change over time and live in their own fields, so their style bits
    // are taken out here; GetWindowLongPtrW adds them back from the fields.
    record->style = style & ~(WS_VISIBLE | WS_DISABLED);
    record->exStyle = exStyle;
    record->classStyle = windowClass.style;
    record->className = windowClass.name;
    record->title = windowName ? windowName : L"";
    record->enabled = (style & WS_DISABLED) == 0;
    // Negative sizes become empty ones: x 10 with width -5 gives left 10 and right 10.
    RECT asked{x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
    RECT placed = asked;
    // A maximized window covers the whole of the monitor nearest to the asked place. If the
    // monitor can't be read, it keeps the asked rectangle.
    if (style & WS_MAXIMIZE) {
        MONITORINFO info;
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(MonitorFromRect(&asked, MONITOR_DEFAULTTONEAREST), &info))
            placed = info.rcMonitor;
    }
    record->setRect(placed);
    // The handle must be in the table before the first message, as the procedure may already look
    // up its window or store user data.
    HWND window = WindowTable::instance().add(record);

    CREATESTRUCTW create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hwndParent = parent;
    create.cy = placed.bottom - placed.top;
    create.cx = placed.right - placed.left;
    create.y = placed.top;
    create.x = placed.left;
    // The procedure sees the style as asked, WS_VISIBLE and WS_DISABLED included, but the
    // placement as it turned out.
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // A refusal this early is answered with WM_NCDESTROY alone; WM_DESTROY is not sent because
    // WM_CREATE never was.
    if (!record->proc(window, WM_NCCREATE, 0, createParam)) {
        record->proc(window, WM_NCDESTROY, 0, 0);
        WindowTable::instance().remove(window);
        return nullptr;
    }
    // From here on the window counts as created, so a refusal goes through the full destruction,
    // children included.
    if (record->proc(window, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    // Handlers that ran during creation or showing may have destroyed the window, so the handle is
    // checked once more.
    return IsWindow(window) ? window : nullptr;
}

// The order is WM_DESTROY, the native window, the children, WM_NCDESTROY, then the table and the
// queue. The handle stays valid through both messages, and the shared record outlives its removal
// from the table.
BOOL DestroyWindow(HWND window)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    // The destroying flag makes a second call fail, for instance one from the window's own
    // WM_DESTROY handler.
    if (!record || !onOwnThread(*record) || record->destroying)
        return FALSE;
    record->destroying = true;
    record->visible = false;
    // The native window still exists during WM_DESTROY, so a window can end
    // what it draws with there (an OpenGL context releases its drawable).
    record->proc(window, WM_DESTROY, 0, 0);
    if (record->onDisplay) {
        DisplayLayer::instance().destroyWindow(window);
        record->onDisplay = false;
        // Comes after the native window is gone, so the layered windows copy a screen that no
        // longer shows it.
        layeredWindowsUncovered(window, record->rect());
    }
    // Runs on the list returned at the start. A child that a handler has already destroyed makes
    // the inner call return FALSE, which does no harm.
    for (HWND child : WindowTable::instance().childrenOf(window, GetCurrentThreadId()))
        DestroyWindow(child);
    record->proc(window, WM_NCDESTROY, 0, 0);
    WindowTable::instance().remove(window);
    record->queue->forgetWindow(window);
    return TRUE;
}

// Closing goes in steps, each sent as a message: Alt+F4 becomes SC_CLOSE, that becomes WM_CLOSE,
// and that destroys the window. A procedure can stop the chain at any step by handling the message
// itself.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // Creation goes on only if this is not zero, so a procedure that passes WM_NCCREATE here
        // accepts the window.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT:
        // Marks the window as painted; otherwise a procedure that ignores WM_PAINT would be asked
        // again and again.
        ValidateRect(window, nullptr);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT))
            SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are for the system's own use and are masked off: 0xF063
        // still counts as 0xF060, SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// --- Queries --------------------------------------------------------------------

BOOL IsWindow(HWND window)
{
    // True from before WM_NCCREATE until after WM_NCDESTROY, as the table holds the window for
    // that time.
    return WindowTable::instance().find(window) ? TRUE : FALSE;
}

HWND FindWindowW(const wchar_t* className, const wchar_t* windowName)
{
    return WindowTable::instance().findTopLevel(className, windowName);
}

HWND GetParent(HWND window)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    return record ? record->parent : nullptr;
}

HWND GetAncestor(HWND window, UINT flags)
{
    if (flags != GA_ROOT)
        return nullptr;
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return nullptr;
    // Climbs only from windows with WS_CHILD, so a popup with an owner is its own root. If a
    // parent has gone, the last window that still exists is the answer.
    while ((record->style & WS_CHILD) && record->parent) {
        std::shared_ptr<WindowRecord> parent = WindowTable::instance().find(record->parent);
        if (!parent)
            break;
        window = record->parent;
        record = parent;
    }
    return window;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return 0;
    // Every window in the table belongs to this process. An unknown window leaves processId
    // untouched.
    if (processId)
        *processId = static_cast<DWORD>(::getpid());
    return record->queue->threadId();
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return 0;
    switch (index) {
    case GWLP_USERDATA:
        return record->userData.load();
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(record->parent);
    case GWL_STYLE:
        // The two bits removed at creation are put back from the current flags, so the style
        // follows ShowWindow and EnableWindow.
        return static_cast<LONG_PTR>(record->style | (record->visible ? WS_VISIBLE : 0)
                                     | (record->enabled ? 0 : WS_DISABLED));
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    // User data is the one value that can be set. 0 means either a failure or that the earlier
    // value was 0.
    if (!record || index != GWLP_USERDATA)
        return 0;
    return record->userData.exchange(value);
}

BOOL IsWindowVisible(HWND window)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    // Reports the window's own flag; a hidden parent makes no difference.
    return record && record->visible ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || !rect)
        return FALSE;
    *rect = record->rect();
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || !rect)
        return FALSE;
    // Windows here have no frame, so the client area is as large as the window and starts at its
    // top left corner.
    RECT r = record->rect();
    *rect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    return TRUE;
}

// --- Showing and placing ---------------------------------------------------------

BOOL ShowWindow(HWND window, int command)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || !onOwnThread(*record))
        return FALSE;
    // The flag changes before any message is sent, so handlers already see the new state. Every
    // command other than SW_HIDE shows the window.
    bool wasVisible = record->visible.exchange(command != SW_HIDE);
    if (command == SW_HIDE) {
        if (wasVisible && record->onDisplay) {
            DisplayLayer::instance().hideWindow(window);
            // Follows the hiding, so the fresh copy of the screen is taken without this window.
            layeredWindowsUncovered(window, record->rect());
        }
    } else if (!wasVisible) {
        // Like the system, a window learns its place when first shown.
        if (!record->placementSent)
            sendPlacement(window, *record, RECT{-1, -1, -1, -1}, record->rect());
        // The placement handlers may have destroyed or hidden the window; putting it on the
        // display then would leave it there unwanted.
        if (!IsWindow(window) || !record->visible)
            return FALSE;
        record->queue->useDisplay();
        record->onDisplay = true;
        DisplayLayer::instance().showWindow(window, specOf(*record));
        // A newly shown window comes out on top, so what belongs over it is raised again in the
        // same order as in raiseWithChildren.
        raiseChildrenOf(window);
        raiseOwnedPopupsOver(window);
        raiseLayeredPopupsOver(window);
        record->queue->invalidate(window, true);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window to insert after is ignored: unless SWP_NOZORDER is given, a shown window goes to the
// top.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || !onOwnThread(*record))
        return FALSE;
    RECT before = record->rect();
    RECT after = before;
    if (!(flags & SWP_NOMOVE)) {
        after.left = x;
        after.top = y;
        after.right = x + (before.right - before.left);
        after.bottom = y + (before.bottom - before.top);
    }
    // Works from the corner as already moved. From (0, 0, 100, 50), a call with 20, 30, 200, 80
    // first gives (20, 30, 120, 80) and then (20, 30, 220, 110).
    if (!(flags & SWP_NOSIZE)) {
        after.right = after.left + (width > 0 ? width : 0);
        after.bottom = after.top + (height > 0 ? height : 0);
    }
    // The record is updated first, so handlers of WM_MOVE and WM_SIZE that ask for the rectangle
    // get the new one.
    if (record->setRect(after)) {
        if (record->onDisplay)
            DisplayLayer::instance().moveWindow(window, after);
        sendPlacement(window, *record, before, after);
    }
    // Showing comes after placing, so the window appears at its new place. If both flags are set,
    // showing wins.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, SW_SHOWNA);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(window, SW_HIDE);
    if (!(flags & SWP_NOZORDER) && record->onDisplay && record->visible)
        raiseWithChildren(window);
    return TRUE;
}

// Allowed from any thread. WM_ENABLE is sent only on a real change, and the result is TRUE when
// the window was disabled before, whatever was asked.
BOOL EnableWindow(HWND window, BOOL enable)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    bool wasEnabled = record->enabled.exchange(enable != FALSE);
    if (wasEnabled != (enable != FALSE))
        SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasEnabled ? FALSE : TRUE;
}

BOOL IsWindowEnabled(HWND window)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    return record && record->enabled ? TRUE : FALSE;
}

// --- Focus --------------------------------------------------------------------------

HWND SetFocus(HWND window)
{
    if (!window)
        return WindowTable::instance().setFocus(nullptr);
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    // An unknown window leaves the focus where it was. Null also comes back when nothing had the
    // focus before, so the result alone does not tell a failure.
    if (!record)
        return nullptr;
    HWND previous = WindowTable::instance().setFocus(window);
    // A hidden window can hold the focus in the table, which is where keys are routed, but the
    // display is asked only for one it shows.
    if (record->onDisplay && record->visible)
        DisplayLayer::instance().focusWindow(window);
    return previous;
}

HWND GetFocus()
{
    return WindowTable::instance().focus();
}

HWND GetForegroundWindow()
{
    return WindowTable::instance().foreground();
}

BOOL SetForegroundWindow(HWND window)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    // Recorded for a hidden window too; the raise and the display's focus need a shown one.
    WindowTable::instance().setForeground(window);
    if (record->onDisplay && record->visible) {
        raiseWithChildren(window);
        DisplayLayer::instance().focusWindow(window);
    }
    return TRUE;
}

BOOL BringWindowToTop(HWND window)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return FALSE;
    // Changes the stacking and neither the focus nor the foreground window.
    if (record->onDisplay && record->visible)
        raiseWithChildren(window);
    return TRUE;
}

// --- What a display reports ----------------------------------------------------------

void displayExposed(HWND window)
{
    // The display may report on a window that has just been destroyed, so an unknown handle is
    // ignored.
    if (std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window))
        record->queue->invalidate(window, true);
}

void displayMoved(HWND window, const RECT& rect)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record)
        return;
    RECT before = record->rect();
    // The rectangle changes at once while the messages wait in the queue, so GetWindowRect can be
    // ahead of the last WM_MOVE or WM_SIZE handled.
    if (!record->setRect(rect))
        return;
    // Told to the window on its own thread, in order with its input.
    if (rect.left != before.left || rect.top != before.top)
        PostMessageW(window, WM_MOVE, 0, packPoint(rect.left, rect.top));
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width != before.right - before.left || height != before.bottom - before.top) {
        WPARAM kind = (record->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        PostMessageW(window, WM_SIZE, kind, packPoint(width, height));
    }
}

void displayCloseRequested(HWND window)
{
    // Takes the same path as Alt+F4 from SC_CLOSE on, so the window can handle or refuse both in
    // one place.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void displayActivated(HWND window)
{
    // Only the record is updated, because the display has already made the window active.
    if (IsWindow(window))
        WindowTable::instance().setForeground(window);
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    *point = InputRouter::instance().cursorPosition();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // Changes the position that GetCursorPos reports; the next pointer event overwrites it.
    InputRouter::instance().setCursorPosition(POINT{x, y});
    return TRUE;
}

HWND WindowFromPoint(POINT point)
{
    return WindowTable::instance().windowAt(point);
}

HWND SetParent(HWND window, HWND parent)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    // A null parent is allowed and detaches the window. Making a window its own parent is refused,
    // as it would loop the walks along the parent links.
    if (!record || (parent && !IsWindow(parent)) || parent == window)
        return nullptr;
    const HWND before = record->parent;
    WindowTable::instance().setParent(*record, parent);
    // A window without a parent before returns itself, so that null is left to mean failure.
    return before ? before : window;
}

HWND SetCapture(HWND window)
{
    // A handle that no longer exists counts as null and so ends any capture in force.
    return InputRouter::instance().setCapture(IsWindow(window) ? window : nullptr);
}

BOOL ReleaseCapture()
{
    InputRouter::instance().setCapture(nullptr);
    return TRUE;
}

HWND GetCapture()
{
    return InputRouter::instance().capture();
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    // Serves a plain leave request and nothing else; any additional flag makes the call fail.
    if (!track || track->dwFlags != TME_LEAVE || !IsWindow(track->hwndTrack))
        return FALSE;
    InputRouter::instance().trackLeave(track->hwndTrack);
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    std::shared_ptr<WindowRecord> record = WindowTable::instance().find(window);
    if (!record || !point)
        return FALSE;
    const RECT r = record->rect();
    // The client area starts at the window's top left corner, so adding that corner is the whole
    // conversion: client (5, 5) in a window at (100, 40) is screen (105, 45).
    point->x += r.left;
    point->y += r.top;
    return TRUE;
}

} // namespace tesvara::shim
