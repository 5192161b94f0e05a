#pragma once

// Thread message queues and windows of the stand-in layer.
//
// Every thread gets a message queue on its first call here. Messages are
// retrieved in the system's order: incoming sent messages are handled first
// (their window procedure runs inside the retrieving call), then posted
// messages, input, WM_QUIT, WM_PAINT and last WM_TIMER. A send to a window of
// another thread blocks the sender, which meanwhile handles the sends that
// reach its own queue, so two threads sending to each other do not deadlock.
// Waiting is a poll on the queue's eventfd, the handles' descriptors, the
// display connection (for threads whose windows are on the display) and the
// next window timer.
//
// Windows that are shown appear on the display layer (DisplayLayer.h): X11,
// or the null display that keeps everything in the process. Input from the
// display becomes the mouse and key messages of the window it is for.

#include "platform/shim/base/KernelObject.h"
#include "platform/shim/base/WinTypes.h"

#include <string>

namespace tesvara::shim {

struct WindowHandle;
typedef WindowHandle* HWND;
typedef void* HINSTANCE;
struct CursorHandle;
typedef CursorHandle* HCURSOR;
struct BrushHandle;
typedef BrushHandle* HBRUSH;
struct DeviceContext;
typedef DeviceContext* HDC;

typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
};

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    HINSTANCE hInstance;
    const wchar_t* lpszClassName;
};

// The extended class record; holds the fields window classes here fill.
struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    HINSTANCE hInstance;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const wchar_t* lpszMenuName;
    const wchar_t* lpszClassName;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

struct CREATESTRUCTW {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const wchar_t* lpszName;
    const wchar_t* lpszClass;
    DWORD dwExStyle;
};

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_MOUSELAST = 0x020E;
// The pointer left the window that asked TrackMouseEvent for it.
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_SYSCOMMAND commands (wParam).
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

// WM_SIZE kinds (wParam).
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Keys and buttons held, in the low word of mouse messages' wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// One notch of a mouse wheel.
constexpr int WHEEL_DELTA = 120;

// Key message lParam bits above the repeat count and the scan code.
constexpr LPARAM KF_EXTENDED_BIT = LPARAM(1) << 24;
constexpr LPARAM KF_ALTDOWN_BIT = LPARAM(1) << 29;
constexpr LPARAM KF_REPEAT_BIT = LPARAM(1) << 30;
constexpr LPARAM KF_UP_BIT = LPARAM(1) << 31;

// PeekMessage options.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Queue status bits for the wake mask of MsgWaitForMultipleObjectsEx.
constexpr DWORD QS_KEY = 0x0001;
constexpr DWORD QS_MOUSEMOVE = 0x0002;
constexpr DWORD QS_MOUSEBUTTON = 0x0004;
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_TIMER = 0x0010;
constexpr DWORD QS_PAINT = 0x0020;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_HOTKEY = 0x0080;
constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
constexpr DWORD QS_RAWINPUT = 0x0400;
constexpr DWORD QS_INPUT = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_RAWINPUT;
constexpr DWORD QS_ALLINPUT = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE;
// Counts input already in the queue before the wait, not only new input.
constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;

// Window long indexes.
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWL_STYLE = -16;
constexpr int GWLP_USERDATA = -21;
// Window styles the stand-in records. WS_POPUP windows have no frame;
// WS_MAXIMIZE makes a window cover the monitor it is on.
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_MAXIMIZE = 0x01000000u;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
// Extended styles the stand-in records. Layered windows show the picture
// UpdateLayeredWindow gives them (LayeredWindow.h); WS_EX_NOACTIVATE windows
// never take the focus. Either on a WS_POPUP or WS_CHILD window makes a
// window the window manager leaves alone (override-redirect on X11).
constexpr DWORD WS_EX_LAYERED = 0x00080000u;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000u;
// Class styles. CS_DBLCLKS: a second click soon enough, near enough, on the
// same button becomes a double-click message.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;

// SetWindowPos flags and insert-after values.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline HWND hwndTop() { return nullptr; }
inline HWND hwndTopMost() { return reinterpret_cast<HWND>(static_cast<intptr_t>(-1)); }

// The arrow and hand cursors for LoadCursorW.
inline const wchar_t* idcArrow() { return reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(32512)); }
inline const wchar_t* idcHand() { return reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(32649)); }

// Double-click rules: the second press within this many milliseconds and
// within half the double-click rectangle of the first.
constexpr UINT kDoubleClickMilliseconds = 500;
constexpr int kDoubleClickWidth = 4;
constexpr int kDoubleClickHeight = 4;

// Shortest window timer interval in milliseconds; shorter ones are raised.
constexpr UINT USER_TIMER_MINIMUM = 10;

// A filter that retrieves only messages posted to the thread itself.
inline HWND threadMessagesOnly() { return reinterpret_cast<HWND>(static_cast<intptr_t>(-1)); }

DWORD GetCurrentThreadId();

// --- Retrieval and waiting -----------------------------------------------------
// False only for WM_QUIT; -1 for an invalid window filter.
BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// A key-down message just retrieved from the display's input becomes the
// characters it types: WM_CHAR (WM_SYSCHAR after WM_SYSKEYDOWN) messages with
// one code point each, retrieved next. Non-zero for key messages.
BOOL TranslateMessage(const MSG* message);
// Calls the window's procedure; a key or mouse-button message is handled as
// the user's input (UserInput.h) until it returns.
LRESULT DispatchMessageW(const MSG* message);
// WAIT_OBJECT_0 + i for handle i, WAIT_OBJECT_0 + count when the calling
// thread's queue holds input of the wake mask, WAIT_TIMEOUT, WAIT_FAILED.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags);

// --- Sending and posting --------------------------------------------------------
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// 0 when the window is gone or goes before it handles the message, and when
// a time limit is set and the window's thread has not begun handling the
// message within it (the message is then taken back unhandled).
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A test switch: the longest a send to a window of another thread waits for
// that thread to begin handling it, in milliseconds, so that a deadlock
// fails the test instead of hanging it. Negative: no limit. The starting
// value is TESVARA_SEND_TIME_LIMIT_MS from the environment, else no limit.
// Returns the limit before.
int setSendTimeLimit(int milliseconds);

// --- Keyboard state -------------------------------------------------------------------
// The state of a virtual key as of the input message this thread retrieved
// last: high bit (0x8000 as SHORT) while down, low bit toggled by each press.
// Modifier keys and mouse buttons follow the state the display reported with
// that message.
SHORT GetKeyState(int virtualKey);
// The high bit while the key is down by the latest input the display reported.
// There is no "pressed since the last call" bit.
SHORT GetAsyncKeyState(int virtualKey);

// --- Timers and painting ----------------------------------------------------------
// The window's timer `id` (replaced when it exists); 0 for an invalid window.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, void* timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);
// The whole client area; the rectangle is not kept.
BOOL InvalidateRect(HWND window, const void* rect, BOOL erase);
BOOL ValidateRect(HWND window, const void* rect);
// Validates the window; sends WM_ERASEBKGND first when the paint asks for it
// (fErase is then TRUE unless the window erased). The context stands for the
// whole window.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A device context of the window (null for an invalid one); nothing to free.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HWND WindowFromDC(HDC dc);

// --- Windows ------------------------------------------------------------------------
// Class names compare ignoring case. Returns a non-zero atom.
UINT RegisterClassW(const WNDCLASSW* windowClass);
// cbSize is not looked at: the record has one layout here.
UINT RegisterClassExW(const WNDCLASSEXW* windowClass);
// Fills the record's style, procedure, instance and name when the class exists.
BOOL GetClassInfoExW(HINSTANCE instance, const wchar_t* className, WNDCLASSEXW* out);
BOOL UnregisterClassW(const wchar_t* className, HINSTANCE instance);
// Cursors are left to the display; the handle only marks the choice.
HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* name);
// The window belongs to the calling thread; WM_NCCREATE and WM_CREATE are
// sent before this returns (a refusal destroys it and gives null), WM_MOVE
// and WM_SIZE when it is first shown or placed. `parent` is the parent of a WS_CHILD window and the owner of any
// other. WS_MAXIMIZE places the window over the whole monitor nearest to the
// rectangle asked for; WS_VISIBLE shows it at once.
HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* windowName,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     void* menu, HINSTANCE instance, void* param);
// Only on the window's own thread: WM_DESTROY, then the same for its child
// and owned windows of this thread, then WM_NCDESTROY.
BOOL DestroyWindow(HWND window);
// Default handling: WM_CLOSE destroys the window; Alt+F4 (WM_SYSKEYDOWN)
// sends the close command, which sends WM_CLOSE; WM_PAINT validates.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND window);
// The first-made top-level window of any thread (owned windows such as
// dialogs included, children not) whose class name (ignoring case) and title
// match; a null argument matches any. Null when none does.
HWND FindWindowW(const wchar_t* className, const wchar_t* windowName);
HWND GetParent(HWND window);
// Makes `parent` the parent of a WS_CHILD window, which keeps its place on
// the screen. Returns the parent before; null on failure.
HWND SetParent(HWND window, HWND parent);
// GA_ROOT: the window at the top of the window's chain of parents (owners do
// not count); the window itself when it has no parent. Null for no window.
constexpr UINT GA_ROOT = 2;
HWND GetAncestor(HWND window, UINT flags);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
// GWLP_USERDATA, GWLP_HWNDPARENT (the owner or parent) and GWL_STYLE.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Returns the previous value (GWLP_USERDATA only).
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

// Showing and placing are done on the window's own thread (FALSE elsewhere).
// Shows (any SW_SHOW form) or hides (SW_HIDE) the window on the display.
// Returns whether it was visible before. A shown window is painted.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
// Screen rectangle; the client rectangle starts at (0, 0) (no frames here).
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
// Sends WM_MOVE and WM_SIZE for what changed.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// A disabled window receives no mouse or key input. Sends WM_ENABLE when the
// state changes. Returns non-zero when the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// The keyboard focus of the process: key input without a window of its own
// goes there, and the display gives it the focus when it can. Returns the
// previous focus window.
HWND SetFocus(HWND window);
HWND GetFocus();
// The window that has the focus or was last brought to the foreground,
// while it exists.
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
BOOL BringWindowToTop(HWND window);

// --- Cursor and points ----------------------------------------------------------------
// The pointer's screen position: where the display's latest pointer input
// was, or where SetCursorPos put it (the display's own pointer is not moved).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// The shown window under the screen point, the innermost child first; null
// where there is none.
HWND WindowFromPoint(POINT point);
// From the window's client coordinates to the screen's.
BOOL ClientToScreen(HWND window, POINT* point);

// --- Pointer capture and leave tracking ---------------------------------------------
// While a window holds the capture, pointer input goes to it wherever the
// pointer is, in its client coordinates (on X11 the pointer is grabbed).
// Returns the window that held it before.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

constexpr DWORD TME_LEAVE = 0x00000002;
struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
// TME_LEAVE: WM_MOUSELEAVE is posted to the window once pointer input next
// goes elsewhere (or the pointer leaves every window). One window is
// tracked at a time. FALSE for other flags or no window.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

} // namespace tesvara::shim
