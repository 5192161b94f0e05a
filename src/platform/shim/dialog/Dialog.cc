/*
 * Runs modal dialogs described by a template in memory. DialogBoxIndirectParamW creates a dialog
 * window with one child window per control, then pumps messages until EndDialog is called or the
 * window goes. Messages reach the caller's procedure first, and what it leaves unhandled gets the
 * default keyboard, mouse and painting behaviour. Child windows hold focus and receive clicks, but
 * the dialog paints them all itself. State is found by window handle in a process-wide registry,
 * whose mutex is held only briefly and not while messages are sent.
 */
#include "platform/shim/dialog/Dialog.h"

#include "platform/shim/dialog/DialogPainter.h"
#include "platform/shim/msg/Monitors.h"
#include "platform/shim/msg/VirtualKeys.h"
#include "platform/shim/msg/WindowPixels.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tesvara::shim {

namespace {

const wchar_t kDialogClass[] = L"#32770";
const wchar_t kButtonClass[] = L"Button";
const wchar_t kStaticClass[] = L"Static";

struct Control {
    int id;
    DialogControlKind kind;
    std::wstring text;
    RECT rect; // the dialog's client pixels
    HWND window = nullptr;
    bool shield = false;
};

struct DialogState {
    DLGPROC proc = nullptr;
    int textPixelHeight = 13;
    // Atomic because EndDialog may run on a thread other than the one in the message loop.
    std::atomic<bool> ended{false};
    // Stays IDCANCEL if the window is destroyed without EndDialog.
    std::atomic<INT_PTR> result{IDCANCEL};
    // The dialog's own thread only.
    HWND pressed = nullptr; // the button the mouse went down on
    // Guarded by the registry's mutex: read by other threads' GetDlgItem.
    std::vector<Control> controls;
};

// The dialogs and controls of the process.
struct Registry {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<DialogState>> dialogs;
    // Leads from a control's window to its dialog's, so a control can be looked up by its own
    // handle.
    std::map<HWND, HWND> controlParents;
};

Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Returns a shared copy, so the state survives for the caller even if the window is destroyed and
// its entry erased meanwhile.
std::shared_ptr<DialogState> stateOf(HWND dialog)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.dialogs.find(dialog);
    return it == r.dialogs.end() ? nullptr : it->second;
}

// Finds the dialog's control by window and runs `use` on it under the lock.
template <typename Use>
bool withControl(HWND control, Use use)
{
    // The mutex is not recursive: `use` must not call anything that takes it again, such as
    // GetDlgItem, nor send messages. The control reference is good only inside `use`, as the list
    // may grow later.
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto parent = r.controlParents.find(control);
    if (parent == r.controlParents.end())
        return false;
    auto dialog = r.dialogs.find(parent->second);
    if (dialog == r.dialogs.end())
        return false;
    for (Control& c : dialog->second->controls) {
        if (c.window == control) {
            use(c);
            return true;
        }
    }
    return false;
}

bool isButton(DialogControlKind kind)
{
    return kind == DialogPushButton || kind == DialogDefPushButton;
}

// Gives the first match in template order, so of two controls with the same id the earlier wins.
// `match` runs under the lock; only the handle leaves it, and callers act on that once the lock is
// free.
HWND findControl(HWND dialog, const std::function<bool(const Control&)>& match)
{
    // stateOf takes and releases the mutex itself, so it has to come before the lock below.
    const auto state = stateOf(dialog);
    if (!state)
        return nullptr;
    std::lock_guard<std::mutex> lock(registry().mutex);
    for (const Control& c : state->controls) {
        if (match(c))
            return c.window;
    }
    return nullptr;
}

// A null or disabled button is ignored. Otherwise the button's own procedure turns the click into
// WM_COMMAND for the dialog.
void clickButton(HWND button)
{
    if (button && IsWindowEnabled(button))
        SendMessageW(button, BM_CLICK, 0, 0);
}

void paintDialog(HWND dialog, DialogState& state)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    RECT client;
    GetClientRect(dialog, &client);
    DialogPainter painter(client.right, client.bottom, state.textPixelHeight);
    std::vector<DialogPainter::Item> items;
    const HWND focus = GetFocus();
    {
        // Items are copied under the lock and painted after it, so other threads are not held up
        // by the drawing.
        std::lock_guard<std::mutex> lock(registry().mutex);
        for (const Control& c : state.controls) {
            DialogPainter::Item item;
            item.kind = isButton(c.kind) ? DialogPainter::Button
                : c.kind == DialogIcon  ? DialogPainter::Icon
                                        : DialogPainter::Text;
            item.rect = c.rect;
            item.text = c.text;
            item.isDefault = c.kind == DialogDefPushButton;
            item.focused = c.window == focus;
            item.pressed = c.window == state.pressed;
            item.shield = c.shield;
            items.push_back(item);
        }
    }
    painter.paint(items);
    // Rows are four bytes per pixel, so a dialog 200 pixels wide has a pitch of 800.
    blitPixels(dc, 0, 0, painter.width(), painter.height(), painter.pixels().data(), painter.width() * 4);
    EndPaint(dialog, &paint);
}

// Right and bottom edges are outside: a button from 10 to 60 takes x from 10 to 59, so two
// touching buttons never both match.
HWND buttonAt(HWND dialog, int x, int y)
{
    return findControl(dialog, [x, y](const Control& c) {
        return isButton(c.kind) && x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
    });
}

LRESULT defaultDialogHandling(HWND dialog, DialogState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // Closing acts like pressing Cancel. The dialog's procedure decides, and the dialog stays
        // open if it does not call EndDialog.
        SendMessageW(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_PAINT:
        paintDialog(dialog, state);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, because painting covers the whole client area.
        return 1;
    case WM_NEXTDLGCTL: {
        HWND target = nullptr;
        // A non-zero low word means that wParam is the handle of the window to focus, not a
        // direction.
        if (LOWORD(lParam)) {
            target = reinterpret_cast<HWND>(wParam);
        } else {
            // The next (or, with wParam non-zero, the previous) button.
            std::vector<HWND> buttons;
            {
                std::lock_guard<std::mutex> lock(registry().mutex);
                for (const Control& c : state.controls)
                    if (isButton(c.kind))
                        buttons.push_back(c.window);
            }
            if (!buttons.empty()) {
                // Starting at the last button makes a forward step reach the first one when no
                // button has the focus.
                size_t at = buttons.size() - 1;
                for (size_t i = 0; i < buttons.size(); ++i)
                    if (buttons[i] == GetFocus())
                        at = i;
                // Adding size - 1 steps back without going below zero. With three buttons, forward
                // from index 2 gives 3 % 3 = 0, and back from index 0 gives 2 % 3 = 2.
                target = buttons[(at + (wParam ? buttons.size() - 1 : 1)) % buttons.size()];
            }
        }
        // Refuses a handle that is not a child of this dialog. The repaint is needed because the
        // dialog draws the focus mark.
        if (target && GetParent(target) == dialog) {
            SetFocus(target);
            InvalidateRect(dialog, nullptr, FALSE);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            SendMessageW(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
        } else if (wParam == VK_TAB) {
            // The high bit of the key state is set while Shift is down, which makes Tab go
            // backwards.
            SendMessageW(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, FALSE);
        } else if (wParam == VK_RETURN || wParam == VK_SPACE) {
            // Return and Space press the focused button. Only Return falls back to the default
            // button when no button has the focus.
            const HWND focus = GetFocus();
            HWND target = findControl(dialog, [focus](const Control& c) { return c.window == focus && isButton(c.kind); });
            if (!target && wParam == VK_RETURN)
                target = findControl(dialog, [](const Control& c) { return c.kind == DialogDefPushButton; });
            clickButton(target);
        }
        return 0;
    case WM_LBUTTONDOWN:
        // The cast to SHORT keeps the sign: 0xFFFF is read as -1, not as 65535.
        state.pressed = buttonAt(dialog, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        InvalidateRect(dialog, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        // A click needs press and release on the same button, so sliding off before letting go
        // cancels it. The pressed mark is cleared first, since the click is sent at once and may
        // end the dialog.
        const HWND down = state.pressed;
        state.pressed = nullptr;
        InvalidateRect(dialog, nullptr, FALSE);
        if (down && down == buttonAt(dialog, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))))
            clickButton(down);
        return 0;
    }
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

LRESULT dialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Points at the shared pointer local to DialogBoxIndirectParamW. The registry stores a
        // copy and so has its own reference.
        auto* made = static_cast<std::shared_ptr<DialogState>*>(create->lpCreateParams);
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.dialogs[dialog] = *made;
        return TRUE;
    }
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and get the
    // system default.
    const auto state = stateOf(dialog);
    if (!state)
        return DefWindowProcW(dialog, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Control entries must go with the dialog, or they would map handles to a window that no
        // longer exists.
        for (const Control& c : state->controls)
            r.controlParents.erase(c.window);
        r.dialogs.erase(dialog);
        return 0;
    }
    const INT_PTR handled = state->proc ? state->proc(dialog, message, wParam, lParam) : FALSE;
    // The answer is passed on even when zero, because the creator reads it as whether to set the
    // focus.
    if (message == WM_INITDIALOG)
        return handled;
    if (handled)
        return handled;
    return defaultDialogHandling(dialog, *state, message, wParam, lParam);
}

LRESULT buttonWindowProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BM_CLICK: {
        const HWND dialog = GetParent(button);
        // The low word is the control's id, the high word the notification, and lParam the button.
        // Escape and closing send the same command with lParam 0.
        SendMessageW(dialog, WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID(button)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
        return 0;
    }
    case BCM_SETSHIELD:
        // The repaint is asked for after withControl returns, when the registry's lock is free
        // again.
        if (withControl(button, [lParam](Control& c) { c.shield = lParam != 0; })) {
            InvalidateRect(GetParent(button), nullptr, FALSE);
            return 1;
        }
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // The dialog handles the keys of its controls.
        return SendMessageW(GetParent(button), message, wParam, lParam);
    default:
        return DefWindowProcW(button, message, wParam, lParam);
    }
}

LRESULT staticWindowProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keys go to the focused child window, so they are passed up for the dialog to act on.
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)
        return SendMessageW(GetParent(control), message, wParam, lParam);
    return DefWindowProcW(control, message, wParam, lParam);
}

void registerClasses()
{
    // Dialogs may be opened on several threads, yet the classes are registered once for the
    // process.
    static std::once_flag once;
    std::call_once(once, [] {
        const std::pair<const wchar_t*, WNDPROC> classes[] = {
            {kDialogClass, dialogWindowProc}, {kButtonClass, buttonWindowProc}, {kStaticClass, staticWindowProc}};
        for (const auto& c : classes) {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = c.second;
            windowClass.lpszClassName = c.first;
            RegisterClassW(&windowClass);
        }
    });
}

// Where the dialog goes: centred on its owner, or on the primary monitor.
RECT placeDialog(HWND owner, int width, int height)
{
    // An owner from 100 to 900 and a width of 300 give left = (1000 - 300) / 2 = 350 and right =
    // 650, with 250 free on each side. An owner without any width counts as none.
    RECT around{0, 0, 0, 0};
    if (!owner || !GetWindowRect(owner, &around) || around.right <= around.left) {
        MONITORINFO info;
        info.cbSize = sizeof info;
        POINT origin{0, 0};
        if (GetMonitorInfoW(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &info))
            around = info.rcMonitor;
    }
    const int left = (around.left + around.right - width) / 2;
    const int top = (around.top + around.bottom - height) / 2;
    return RECT{left, top, left + width, top + height};
}

} // namespace

// Returns EndDialog's result, or -1 if the dialog could not be made. An empty title is refused, as
// is an owner that is not a window.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam)
{
    if (!dialogTemplate || dialogTemplate->title.empty() || (owner && !IsWindow(owner)))
        return -1;
    registerClasses();

    // Dialog units of the template's font; the 8-point interface font makes
    // 6 by 13 pixels per 4 by 8 units.
    const int points = dialogTemplate->fontPointSize > 0 ? dialogTemplate->fontPointSize : 8;
    // Adding half the divisor rounds to the nearest pixel: 8 points give 52 / 8 = 6 and 108 / 8 =
    // 13, 9 points give 7 and 15. A control 50 units wide at 8 points is then 50 * 6 / 4 = 75
    // pixels.
    const int unitX = (6 * points + 4) / 8, unitY = (13 * points + 4) / 8;
    auto toX = [unitX](int du) { return du * unitX / 4; };
    auto toY = [unitY](int du) { return du * unitY / 8; };

    auto state = std::make_shared<DialogState>();
    state->proc = dialogProc;
    state->textPixelHeight = unitY - 2;
    const RECT place = placeDialog(owner, toX(dialogTemplate->cx), toY(dialogTemplate->cy));
    // Passing the address of the local pointer works because WM_NCCREATE is handled before this
    // call returns.
    HWND dialog = CreateWindowExW(0, kDialogClass, dialogTemplate->title.c_str(), WS_POPUP, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, owner, nullptr, instance,
                                  &state);
    if (!dialog)
        return -1;

    HWND firstButton = nullptr;
    for (const DialogControl& c : dialogTemplate->controls) {
        Control control{c.id, c.kind, c.text, RECT{}, nullptr, false};
        // An icon without a size of its own is 32 pixels, whatever the font.
        const int width = c.kind == DialogIcon && c.cx == 0 ? 32 : toX(c.cx);
        const int height = c.kind == DialogIcon && c.cy == 0 ? 32 : toY(c.cy);
        control.rect = RECT{toX(c.x), toY(c.y), toX(c.x) + width, toY(c.y) + height};
        // Not shown on the display: the dialog draws its controls itself.
        control.window = CreateWindowExW(0, isButton(c.kind) ? kButtonClass : kStaticClass, c.text.c_str(), WS_CHILD,
                                         control.rect.left, control.rect.top, width, height, dialog, nullptr,
                                         instance, nullptr);
        if (!control.window) {
            // Destroying the dialog also removes the entries of the controls made so far.
            DestroyWindow(dialog);
            return -1;
        }
        if (!firstButton && isButton(c.kind))
            firstButton = control.window;
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Registered only once its window exists, so messages sent during its creation do not find
        // the control. The lock ends with each pass, before the next window is created.
        r.controlParents[control.window] = dialog;
        state->controls.push_back(control);
    }

    // An owner that is already disabled is left out, so that it is not wrongly enabled at the end;
    // so is one belonging to another thread.
    const bool disableOwner = owner && GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId()
        && IsWindowEnabled(owner);
    if (disableOwner)
        EnableWindow(owner, FALSE);

    // Sent before the dialog is shown, with all controls in place. The procedure may already call
    // EndDialog here, in which case the dialog is never shown and the loop never starts.
    if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstButton), initParam) && firstButton)
        SetFocus(firstButton);
    if (!state->ended && IsWindow(dialog)) {
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
    }
    while (!state->ended && IsWindow(dialog)) {
        MSG message;
        // No window filter, so the thread's other windows go on being served while the dialog is
        // open.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The quit message is posted again because this loop has consumed it and the caller's
            // own loop still has to see it.
            PostQuitMessage(static_cast<int>(message.wParam));
            state->result = IDCANCEL;
            break;
        }
        if (got < 0)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    if (disableOwner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    // Clears the registry entries through WM_NCDESTROY; the local pointer keeps the state for the
    // return below.
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return state->result;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    const auto state = stateOf(dialog);
    if (!state)
        return FALSE;
    // The result is stored before the flag, so a loop that sees the dialog ended also sees its
    // result. The window itself is destroyed by that loop, not here.
    state->result = result;
    state->ended = true;
    ShowWindow(dialog, SW_HIDE); // on the dialog's own thread only
    // A send handled inside the loop's wait ends no wait: this message does.
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}

// Null if the dialog is unknown or has no control with this id.
HWND GetDlgItem(HWND dialog, int id)
{
    return findControl(dialog, [id](const Control& c) { return c.id == id; });
}

// Zero stands for an unknown control, which cannot be told from a control whose id is 0.
int GetDlgCtrlID(HWND control)
{
    int id = 0;
    withControl(control, [&id](Control& c) { id = c.id; });
    return id;
}

// False for an unknown control as well as for one without a shield.
bool dialogButtonHasShield(HWND control)
{
    bool shield = false;
    withControl(control, [&shield](Control& c) { shield = c.shield; });
    return shield;
}

} // namespace tesvara::shim
