#include "platform/shim/clipboard/Clipboard.h"

#include <mutex>

namespace tesvara::shim {

namespace {

struct ClipboardState {
    std::mutex mutex;
    DWORD openBy = 0;
    bool hasText = false;
    std::wstring text;
};

ClipboardState& clipboard()
{
    static ClipboardState* state = new ClipboardState;
    return *state;
}

bool openedHere(const ClipboardState& state)
{
    return state.openBy == GetCurrentThreadId();
}

} // namespace

BOOL OpenClipboard(HWND)
{
    ClipboardState& state = clipboard();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.openBy && !openedHere(state))
        return FALSE;
    state.openBy = GetCurrentThreadId();
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& state = clipboard();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!openedHere(state))
        return FALSE;
    state.openBy = 0;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& state = clipboard();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!openedHere(state))
        return FALSE;
    state.hasText = false;
    state.text.clear();
    return TRUE;
}

BOOL SetClipboardUnicodeText(const std::wstring& text)
{
    ClipboardState& state = clipboard();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!openedHere(state))
        return FALSE;
    state.text = text.c_str();
    state.hasText = true;
    return TRUE;
}

BOOL GetClipboardUnicodeText(std::wstring& text)
{
    ClipboardState& state = clipboard();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!openedHere(state) || !state.hasText)
        return FALSE;
    text = state.text;
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    ClipboardState& state = clipboard();
    std::lock_guard<std::mutex> lock(state.mutex);
    return format == CF_UNICODETEXT && state.hasText ? TRUE : FALSE;
}

} // namespace tesvara::shim
