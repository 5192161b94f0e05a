/*
 * Copies text to and from the system clipboard, opening it for the access and closing it again
 * before returning.
 */
#include "platform/shim/clipboard/Clipboard.h"
#include "platform/win/WinServices.h"

namespace tesvara {

bool setClipboardText(const std::wstring& text)
{
    if (!shim::OpenClipboard(nullptr))
        return false;
    shim::EmptyClipboard();
    // Empty text leaves the clipboard cleared and returns false.
    bool stored = !text.empty() && shim::SetClipboardUnicodeText(text);
    shim::CloseClipboard();
    return stored;
}

bool getClipboardText(std::wstring& text)
{
    if (!shim::IsClipboardFormatAvailable(shim::CF_UNICODETEXT))
        return false;
    if (!shim::OpenClipboard(nullptr))
        return false;
    bool present = shim::GetClipboardUnicodeText(text);
    shim::CloseClipboard();
    return present;
}

} // namespace tesvara
