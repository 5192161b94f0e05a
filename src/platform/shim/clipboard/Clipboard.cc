/*
 * Keeps one process-wide record of which thread has the clipboard open. The text lives in that
 * record, or with the display layer when the display shares its clipboard. Opening stores the
 * caller's thread id; emptying, setting and getting text fail for a thread whose id is not stored,
 * so a caller opens first and closes last. The two queries at the end work without opening.
 */
#include "platform/shim/clipboard/Clipboard.h"

#include "platform/shim/msg/DisplayLayer.h"

#include <mutex>

namespace tesvara::shim {

namespace {

struct ClipboardState {
    std::mutex mutex;
    // Id of the thread that has the clipboard open, 0 when none has.
    DWORD openBy = 0;
    bool hasText = false;
    std::wstring text;
};

ClipboardState& clipboard()
{
    // Allocated once and never deleted, so the mutex stays usable for threads and static
    // destructors still running at process exit.
    static ClipboardState* state = new ClipboardState;
    return *state;
}

bool openedHere(const ClipboardState& state)
{
    return state.openBy == GetCurrentThreadId();
}

// The display's clipboard when it shares one with other programs.
DisplayLayer* sharedClipboard()
{
    DisplayLayer& display = DisplayLayer::instance();
    return display.sharesClipboard() ? &display : nullptr;
}

} // namespace

BOOL OpenClipboard(HWND)
{
    ClipboardState& state = clipboard();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The thread that already has it open may open it again, but no count is kept: one close ends
    // it.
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
    if (DisplayLayer* display = sharedClipboard())
        return display->clipboardTake(nullptr) ? TRUE : FALSE;
    return TRUE;
}

BOOL SetClipboardUnicodeText(const std::wstring& text)
{
    ClipboardState& state = clipboard();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!openedHere(state))
        return FALSE;
    // The text ends at its first NUL, as a C string would.
    std::wstring stored = text.c_str();
    // With a shared clipboard the text goes to the display alone; hasText and text stay unchanged,
    // and reads on that path do not consult them.
    if (DisplayLayer* display = sharedClipboard())
        return display->clipboardTake(&stored) ? TRUE : FALSE;
    state.text = stored;
    state.hasText = true;
    return TRUE;
}

BOOL GetClipboardUnicodeText(std::wstring& text)
{
    ClipboardState& state = clipboard();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!openedHere(state))
        return FALSE;
    if (DisplayLayer* display = sharedClipboard()) {
        // Others may ask whether it is open while this waits for the owner.
        lock.unlock();
        return display->clipboardGetText(text) ? TRUE : FALSE;
    }
    if (!state.hasText)
        return FALSE;
    text = state.text;
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (format != CF_UNICODETEXT)
        return FALSE;
    if (DisplayLayer* display = sharedClipboard())
        return display->clipboardHasText() ? TRUE : FALSE;
    ClipboardState& state = clipboard();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.hasText ? TRUE : FALSE;
}

bool clipboardOwnedByThisProcess()
{
    if (DisplayLayer* display = sharedClipboard())
        return display->clipboardOwnedHere();
    ClipboardState& state = clipboard();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.hasText;
}

} // namespace tesvara::shim
