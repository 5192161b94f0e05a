#pragma once

// The clipboard of the stand-in layer. One thread at a time has it open; text
// is Unicode text (CF_UNICODETEXT). On X11 it is the display's CLIPBOARD
// selection, shared with other programs (DisplayLayer.h); on the null display
// it is held in the process.

#include "platform/shim/base/WinTypes.h"
#include "platform/shim/msg/Messages.h"

#include <string>

namespace tesvara::shim {

constexpr UINT CF_UNICODETEXT = 13;

// FALSE while another thread has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Only while the calling thread has it open. Emptying takes the clipboard
// from other programs too; the calling thread's loop then answers them.
BOOL EmptyClipboard();
BOOL SetClipboardUnicodeText(const std::wstring& text);
// Another program's text is asked for and waited for (with a time-out).
BOOL GetClipboardUnicodeText(std::wstring& text);
BOOL IsClipboardFormatAvailable(UINT format);
// Whether this process holds the clipboard now (on the null display: whether
// it holds text).
bool clipboardOwnedByThisProcess();

} // namespace tesvara::shim
