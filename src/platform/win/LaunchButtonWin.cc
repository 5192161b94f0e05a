/*
 * Shows a small child window over a page element and makes it look transparent by painting a copy
 * of the screen beneath its image. show() hides the window, refreshes the copy when needed,
 * creates the window if there is none and puts it in place. From then on window messages drive the
 * hot, captured and pressed flags, and a press and release on the button runs the callback. There
 * is one instance, and windowProc uses its hwnd_ to tell the live window from others.
 */
#include "platform/win/LaunchButtonWin.h"

#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/WindowPixels.h"
#include "platform/win/WinServices.h"

#include <algorithm>

namespace tesvara {

using namespace shim;

namespace {

const wchar_t kClassName[] = L"TesvaraLaunchButtonWindowClass";

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

LaunchButton* LaunchButton::getInstance()
{
    return LaunchButtonWin::getInstance();
}

LaunchButtonWin* LaunchButtonWin::getInstance()
{
    // The instance is never deleted, so a window message that arrives late in the program's exit
    // still finds it.
    static LaunchButtonWin* button = new LaunchButtonWin;
    return button;
}

LaunchButtonWin::LaunchButtonWin() : normal_(L"launch.png"), hotImage_(L"launch.down.png") {}

void LaunchButtonWin::create(HWND parent)
{
    HINSTANCE instance = static_cast<HINSTANCE>(getModuleInstance());
    WNDCLASSEXW existing = {};
    // The class outlives the window, so a window made again later finds it registered; registering
    // the same name twice would fail.
    if (!GetClassInfoExW(instance, kClassName, &existing)) {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = 0;
        windowClass.lpfnWndProc = &LaunchButtonWin::windowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, idcHand());
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = L"";
        windowClass.lpszClassName = kClassName;
        RegisterClassExW(&windowClass);
    }
    hwnd_ = CreateWindowExW(WS_EX_NOACTIVATE, kClassName, L"TesvaraLaunchButton", WS_CHILD | WS_CLIPSIBLINGS, 0, 0,
                            normal_.width(), normal_.height(), parent, nullptr, instance, this);
    if (hwnd_)
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void LaunchButtonWin::show(const Rect& rect, bool inset)
{
    elementRect_ = rect;
    inset_ = inset;
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    HWND under = WindowFromPoint(cursor);
    // The button itself under the pointer is no parent for it.
    if (under && (under == hwnd_ || GetAncestor(under, GA_ROOT) == hwnd_))
        under = hwnd_ ? GetParent(hwnd_) : nullptr;
    if (hwnd_) {
        // The window is hidden before the screen is copied below, or the button's own image could
        // end up in its background.
        ShowWindow(hwnd_, SW_HIDE);
        if (under && under != GetParent(hwnd_)) {
            SetParent(hwnd_, under);
            // The copy belongs to the screen beneath the old parent.
            background_.clear();
        }
    }
    const int offset = inset ? kInsetOffset : 0;
    const RECT element{static_cast<LONG>(rect.x), static_cast<LONG>(rect.y), static_cast<LONG>(rect.x + rect.width),
                       static_cast<LONG>(rect.y + rect.height)};
    const int buttonWidth = normal_.width(), buttonHeight = normal_.height();
    // The copy is reused while the element keeps its rectangle; an empty copy, from a failed
    // capture or a change of parent, is taken again.
    if (!sameRect(element, screenRect_) || background_.empty()) {
        screenRect_ = element;
        // Only what the button covers is ever drawn, so only that is copied.
        const RECT beneath{element.left + offset, element.bottom - buttonHeight, element.left + offset + buttonWidth,
                           element.bottom};
        background_.clear();
        backgroundWidth_ = backgroundHeight_ = 0;
        if (buttonWidth > 0 && buttonHeight > 0 &&
            DisplayLayer::instance().captureScreen(beneath, background_)) {
            backgroundWidth_ = buttonWidth;
            backgroundHeight_ = buttonHeight;
        }
        ++backgroundCopies_;
    }
    // This runs on the first show and again after the window was destroyed, since WM_NCDESTROY
    // clears hwnd_.
    if (!hwnd_)
        create(under);
    shown_ = true;
    hot_ = false;
    if (!hwnd_)
        return;
    // Child windows here are placed in screen coordinates, so the element's
    // corner needs no conversion into the parent's.
    HWND parent = GetParent(hwnd_);
    // The bottom edges meet: for an element from y 200 to 260 and a button 20 high, the top is
    // 240. The window keeps the size it was created with.
    SetWindowPos(hwnd_, hwndTop(), element.left + offset, element.bottom - buttonHeight, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (parent)
        InvalidateRect(parent, nullptr, TRUE);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void LaunchButtonWin::hide()
{
    if (hwnd_)
        ShowWindow(hwnd_, SW_HIDE);
    shown_ = false;
    hot_ = false;
}

void LaunchButtonWin::paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client{0, 0, 0, 0};
    GetClientRect(hwnd_, &client);
    const int w = client.right, h = client.bottom;
    if (w > 0 && h > 0) {
        // The frame starts as opaque black, which remains wherever no background was captured.
        std::vector<uint32_t> frame(static_cast<size_t>(w) * h, 0xFF000000u);
        // The smaller of the two sizes bounds each loop, so neither buffer is overrun when the
        // window and the copy differ. Rows of the copy are stepped by its own width.
        for (int y = 0; y < std::min(h, backgroundHeight_); ++y) {
            for (int x = 0; x < std::min(w, backgroundWidth_); ++x)
                frame[static_cast<size_t>(y) * w + x] = background_[static_cast<size_t>(y) * backgroundWidth_ + x];
        }
        PopupImage& image = hot_ ? hotImage_ : normal_;
        std::vector<uint32_t> face;
        // Either face is drawn at hotImage_'s size, so the picture keeps its extent when hot_
        // changes.
        const int faceWidth = hotImage_.width(), faceHeight = hotImage_.height();
        if (image.draw(faceWidth, faceHeight, face))
            blendOver(face, faceWidth, faceHeight, frame, w, h);
        blitPixels(dc, 0, 0, w, h, frame.data(), w * 4);
    }
    EndPaint(hwnd_, &ps);
}

void LaunchButtonWin::onMouseMove()
{
    if (!hot_) {
        // A leave request is used up once WM_MOUSELEAVE arrives, so it is made anew on each entry.
        // If it fails, hot_ stays false and the next move tries again; otherwise nothing would
        // tell the button that the pointer had left.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd_, 0};
        hot_ = TrackMouseEvent(&track) != FALSE;
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void LaunchButtonWin::onButtonDown()
{
    // With the mouse captured, the release reaches this window even when the pointer has moved off
    // it, so onButtonUp can end the press.
    SetCapture(hwnd_);
    captured_ = true;
    pressed_ = true;
}

void LaunchButtonWin::onButtonUp(int x, int y)
{
    if (captured_) {
        ReleaseCapture();
        captured_ = false;
    }
    if (!pressed_)
        return;
    // The press is ended before the callback runs, so it counts only once even if the callback
    // leads to further messages.
    pressed_ = false;
    RECT client{0, 0, 0, 0};
    GetClientRect(hwnd_, &client);
    // Under capture the coordinates can be negative or beyond the window, and such a release
    // cancels the click. A window 40 wide accepts x from 0 to 39.
    if (x >= 0 && y >= 0 && x < client.right && y < client.bottom && callback_)
        callback_();
}

void LaunchButtonWin::onMouseLeave()
{
    hot_ = false;
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // A pointer that leaves the button but is still over the element only brings back the normal
    // face; hiding waits until it is off both. Right and bottom edges count as outside.
    const bool onElement = cursor.x >= screenRect_.left && cursor.x < screenRect_.right &&
                           cursor.y >= screenRect_.top && cursor.y < screenRect_.bottom;
    if (!onElement)
        hide();
    else
        InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT LaunchButtonWin::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handle is kept because WM_NCDESTROY clears hwnd_ before the default procedure is called
    // with it.
    const HWND window = hwnd_;
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        // Claiming the erase as done avoids flicker, since paint() covers the whole client area
        // itself.
        return 1;
    case WM_MOUSEMOVE:
        onMouseMove();
        return 0;
    case WM_LBUTTONDOWN:
        onButtonDown();
        return 0;
    case WM_LBUTTONUP:
        onButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        onMouseLeave();
        return 0;
    case WM_DESTROY:
        hot_ = false;
        break;
    case WM_NCDESTROY:
        hwnd_ = nullptr;
        shown_ = false;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT LaunchButtonWin::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LaunchButtonWin* button = getInstance();
    // WM_NCCREATE arrives while CreateWindowExW is still running, so the handle is recorded here;
    // without it the remaining creation messages would take the default path.
    if (message == WM_NCCREATE)
        button->hwnd_ = window;
    if (window != button->hwnd_)
        return DefWindowProcW(window, message, wParam, lParam);
    return button->handleMessage(message, wParam, lParam);
}

} // namespace tesvara
