#pragma once

// Modal dialogs made from a template written in code (the layout a resource
// script would hold), shown by the dialog manager on the calling thread.
//
// The dialog is a top-level window of the class "#32770" owned by `owner`
// and titled as the template says, so FindWindowW finds it by its title. Its
// controls are child windows of the dialog with their template ids
// (GetDlgItem); they are not windows of their own on the display: the dialog
// draws them (texts in the interface face, buttons as framed boxes) and a
// click on a button's box clicks it. A button click, BM_CLICK sent to a
// button, or Enter and Space on the focused button send WM_COMMAND
// (MAKELONG(id, BN_CLICKED), button) to the dialog procedure; Escape and
// closing the dialog send WM_COMMAND IDCANCEL. Messages the dialog procedure
// answers FALSE to get the dialog manager's default handling.
//
// Sizes and places are in dialog units of the template's font: a horizontal
// unit is a quarter of the font's average character width, a vertical one an
// eighth of its height, which for the 8-point interface font at 96 dots per
// inch makes 6 by 13 pixels per 4 by 8 units.

#include "platform/shim/base/WinTypes.h"
#include "platform/shim/msg/Messages.h"

#include <string>
#include <vector>

namespace tesvara::shim {

constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT BM_CLICK = 0x00F5;
// lParam TRUE: the button shows the elevation shield (wParam is 0).
constexpr UINT BCM_SETSHIELD = 0x160C;

// WM_COMMAND notification code of a button click (high word of wParam).
constexpr WORD BN_CLICKED = 0;

// Dialog results and the standard button ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Template styles.
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CENTER = 0x0800;

// The id of a control that is never looked up.
constexpr int IDC_STATIC = -1;

enum DialogControlKind {
    DialogIcon,          // text: the icon's resource name
    DialogStatic,        // a line of text
    DialogPushButton,
    DialogDefPushButton, // the button Enter presses
};

struct DialogControl {
    int id;
    DialogControlKind kind;
    std::wstring text;
    // Dialog units; an icon with no size takes its natural 32 by 32 pixels.
    short x;
    short y;
    short cx;
    short cy;
};

struct DialogTemplate {
    DWORD style;         // DS_ values; DS_CENTER centres it on the owner, else on the primary monitor
    std::wstring title;
    short cx;            // client size in dialog units
    short cy;
    std::wstring fontName;
    WORD fontPointSize;
    std::vector<DialogControl> controls;
};

typedef INT_PTR (*DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Makes the dialog, sends WM_INITDIALOG (wParam the first button, lParam
// initParam), shows it and runs a modal loop on the calling thread's message
// queue until EndDialog; then destroys it and answers EndDialog's result.
// The owner is disabled meanwhile when it belongs to the calling thread.
// WM_QUIT ends the loop too: it is posted again and the answer is IDCANCEL.
// -1 when the template is null or has no title, or the dialog cannot be
// made.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam);
// Ends the modal loop of the dialog with this result once the current
// message has been handled. FALSE when the window is not a modal dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The control with the id; null when there is none.
HWND GetDlgItem(HWND dialog, int id);
// The control's id; 0 for a window that is not a dialog's control.
int GetDlgCtrlID(HWND control);

// --- What tests and the display read back -------------------------------------------
// The control's shield state as BCM_SETSHIELD left it.
bool dialogButtonHasShield(HWND control);

} // namespace tesvara::shim
