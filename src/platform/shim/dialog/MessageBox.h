#pragma once

// Message boxes: a modal dialog (Dialog.h) with the caption as its title, the
// text, and an OK button. Tests find it with FindWindowW by its caption and
// press the button as they do a dialog's.

#include "platform/shim/dialog/Dialog.h"

namespace tesvara::shim {

// Button sets and icons; only MB_OK is offered, the icon bits are accepted
// and not drawn.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;

// IDOK when the button was pressed or the box closed; 0 when the box cannot
// be shown or the button set is not MB_OK.
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

} // namespace tesvara::shim
