/*
 * Gives tests a real window whose procedure keeps a list of selected messages. The window carries
 * a bare pointer to its recorder, through which the static procedure reaches the list. Queued
 * messages arrive only when a pump method or another loop dispatches them, while sent ones are
 * recorded without pumping.
 */
#include "support/MessageRecorder.h"

#include "platform/shim/msg/VirtualKeys.h"

#include <algorithm>
#include <chrono>

namespace tesvara::test {

using namespace tesvara::shim;

namespace {

bool isRecorded(UINT message)
{
    // Numbers from 0x400 to 0x7FFF are not recorded unless named here.
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
        || message == WM_MOUSELEAVE
        || message == WM_PAINT || message == WM_ERASEBKGND || message == WM_MOVE || message == WM_SIZE
        || message == WM_SYSCOMMAND || message == WM_CLOSE || message == WM_ENABLE || message == WM_TIMER
        // The program's own messages and registered ones.
        || message >= 0x8000;
}

} // namespace

MessageRecorder::MessageRecorder(bool doubleClicks)
    : className_(doubleClicks ? L"RecorderWindow" : L"RecorderWindowPlain")
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = doubleClicks ? CS_DBLCLKS : 0;
    windowClass.lpfnWndProc = &MessageRecorder::procedure;
    windowClass.lpszClassName = className_;
    WNDCLASSEXW existing{};
    // A class name can be registered only once, so later recorders of the same kind reuse the
    // class.
    if (!GetClassInfoExW(nullptr, className_, &existing))
        RegisterClassExW(&windowClass);
}

MessageRecorder::~MessageRecorder()
{
    // The window may already be gone, as DefWindowProcW destroys it on WM_CLOSE.
    if (IsWindow(window_))
        DestroyWindow(window_);
}

HWND MessageRecorder::create(DWORD style, const RECT& rect, HWND owner, DWORD exStyle)
{
    // The rect holds corners: left 10 and right 110 give a width of 100.
    window_ = CreateWindowExW(exStyle, className_, L"Recorder", style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, owner, nullptr, nullptr, this);
    return window_;
}

LRESULT MessageRecorder::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until this message stores the pointer, self is null and nothing is recorded.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MessageRecorder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && isRecorded(message)) {
        // Key states are read now because they change as later messages are retrieved.
        self->records_.push_back(RecordedMessage{message, wParam, lParam, GetKeyState(VK_SHIFT) < 0,
                                                 GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0});
        if (!self->passCommands_ && (message == WM_SYSCOMMAND || message == WM_CLOSE))
            return 0;
    }
    // BeginPaint validates the window; otherwise WM_PAINT would keep coming and pumpPending would
    // not end.
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void MessageRecorder::pumpPending()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool MessageRecorder::pumpUntil(const std::function<bool()>& condition, int milliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        pumpPending();
        // Tested before the deadline, so even a zero timeout pumps and checks once.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Waking after at most 20 ms lets a condition that changes without any message be noticed.
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

std::vector<UINT> MessageRecorder::messages(UINT first, UINT last) const
{
    std::vector<UINT> out;
    for (const RecordedMessage& record : records_) {
        if (record.message >= first && record.message <= last)
            out.push_back(record.message);
    }
    return out;
}

bool MessageRecorder::received(UINT message) const
{
    return std::any_of(records_.begin(), records_.end(),
                       [message](const RecordedMessage& r) { return r.message == message; });
}

} // namespace tesvara::test
