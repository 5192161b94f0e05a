#pragma once

// The clipboard of the stand-in layer, held in the process. One thread at a
// time has it open; text is kept as Unicode text (CF_UNICODETEXT).

#include "platform/shim/base/WinTypes.h"
#include "platform/shim/msg/Messages.h"

#include <string>

namespace tesvara::shim {

constexpr UINT CF_UNICODETEXT = 13;

// FALSE while another thread has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Only while the calling thread has it open.
BOOL EmptyClipboard();
BOOL SetClipboardUnicodeText(const std::wstring& text);
BOOL GetClipboardUnicodeText(std::wstring& text);
BOOL IsClipboardFormatAvailable(UINT format);

} // namespace tesvara::shim
