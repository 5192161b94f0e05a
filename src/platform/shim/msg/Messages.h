#pragma once

// Thread message queues and windows of the stand-in layer.
//
// Every thread gets a message queue on its first call here. Messages are
// retrieved in the system's order: incoming sent messages are handled first
// (their window procedure runs inside the retrieving call), then posted
// messages, input, WM_QUIT, WM_PAINT and last WM_TIMER. A send to a window of
// another thread blocks the sender, which meanwhile handles the sends that
// reach its own queue, so two threads sending to each other do not deadlock.
// Waiting is a poll on the queue's eventfd, the handles' descriptors and the
// next window timer.

#include "platform/shim/base/KernelObject.h"
#include "platform/shim/base/WinTypes.h"

#include <string>

namespace tesvara::shim {

struct WindowHandle;
typedef WindowHandle* HWND;
typedef void* HINSTANCE;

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
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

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

// Window long index.
constexpr int GWLP_USERDATA = -21;
// Window styles the stand-in records.
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_POPUP = 0x80000000u;

// Shortest window timer interval in milliseconds; shorter ones are raised.
constexpr UINT USER_TIMER_MINIMUM = 10;

// A filter that retrieves only messages posted to the thread itself.
inline HWND threadMessagesOnly() { return reinterpret_cast<HWND>(static_cast<intptr_t>(-1)); }

DWORD GetCurrentThreadId();

// --- Retrieval and waiting -----------------------------------------------------
// False only for WM_QUIT; -1 for an invalid window filter.
BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// Keys become characters where a display layer provides them; without one,
// nothing is added.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
// WAIT_OBJECT_0 + i for handle i, WAIT_OBJECT_0 + count when the calling
// thread's queue holds input of the wake mask, WAIT_TIMEOUT, WAIT_FAILED.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags);

// --- Sending and posting --------------------------------------------------------
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// 0 when the window is gone or goes before it handles the message.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// --- Timers and painting ----------------------------------------------------------
// The window's timer `id` (replaced when it exists); 0 for an invalid window.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, void* timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);
// The whole client area; the rectangle is not kept.
BOOL InvalidateRect(HWND window, const void* rect, BOOL erase);
BOOL ValidateRect(HWND window, const void* rect);

// --- Windows ------------------------------------------------------------------------
// Class names compare ignoring case. Returns a non-zero atom.
UINT RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(const wchar_t* className, HINSTANCE instance);
// The window belongs to the calling thread; WM_NCCREATE and WM_CREATE are
// sent before this returns (a refusal destroys it and gives null).
HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* windowName,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     void* menu, HINSTANCE instance, void* param);
// Only on the window's own thread: WM_DESTROY, then the same for its child
// windows of this thread, then WM_NCDESTROY.
BOOL DestroyWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Returns the previous value.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

} // namespace tesvara::shim
