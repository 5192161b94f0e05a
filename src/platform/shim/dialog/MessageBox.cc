#include "platform/shim/dialog/MessageBox.h"

#include <algorithm>

namespace tesvara::shim {

namespace {

INT_PTR messageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // With only an OK button, closing the box answers OK too.
        EndDialog(box, IDOK);
        return TRUE;
    }
    return FALSE;
}

} // namespace

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    if ((type & 0x0F) != MB_OK)
        return 0;
    const std::wstring body = text ? text : L"";
    // The system's caption for a box without one.
    const std::wstring title = caption && *caption ? caption : L"Error";
    // About four dialog units a character of the interface font.
    const short width = static_cast<short>(std::clamp<size_t>(body.size() * 4 + 24, 120, 480));
    DialogTemplate box;
    box.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    box.title = title;
    box.cx = width;
    box.cy = 56;
    box.fontName = L"MS Shell Dlg";
    box.fontPointSize = 8;
    box.controls = {
        {IDC_STATIC, DialogStatic, body, 12, 12, static_cast<short>(width - 24), 12},
        {IDOK, DialogDefPushButton, L"OK", static_cast<short>((width - 50) / 2), 34, 50, 14},
    };
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, &box, owner, messageBoxProc, 0);
    return result == IDOK ? IDOK : 0;
}

} // namespace tesvara::shim
